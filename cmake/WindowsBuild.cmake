# What the Windows build uses in place of the Linux packages, and how its tests run.
#
# Qt, pugixml and libcurl have no MinGW build in Debian: the toolkit's XML reader runs over
# XmlLite and the HTTP request executor over WinHTTP, both system libraries. nlohmann/json is
# header only and GoogleTest is built from its Debian source with this same toolchain.

# The windows are built over the toolkit's Win32 backend.
set(RD_BUILD_GUI ON CACHE BOOL "" FORCE)
set(RD_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)
set(RD_BUILD_FUZZERS OFF CACHE BOOL "" FORCE)

# The program is written against the Windows 7 API and later; <windows.h> without the old Winsock
# 1 header (platform/winsock.h brings in Winsock 2) and without the min/max macros.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)

# Every subsystem of the program, its command-line companion, the installer's Start-menu launcher
# and the tests (with the fuzz corpora that fuzz/CMakeLists.txt names for this build).
set(RD_WINDOWS_SUBDIRECTORIES platform display_text toolkit vpn discovery chat app session ui program cli
    packaging/windows/launcher tests bench/windows fuzz)

# nlohmann/json: the Debian headers, seen through a folder of their own so that no other host
# header comes into the cross build.
set(rd_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${rd_host_headers})
if(NOT EXISTS ${rd_host_headers}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${rd_host_headers}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${rd_host_headers})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)
# CLI11 (rdiag's command line), header only, the same way.
if(NOT EXISTS ${rd_host_headers}/CLI)
    file(CREATE_LINK /usr/include/CLI ${rd_host_headers}/CLI SYMBOLIC)
endif()
add_library(cli11_headers INTERFACE)
target_include_directories(cli11_headers SYSTEM INTERFACE ${rd_host_headers})
add_library(CLI11::CLI11 ALIAS cli11_headers)

# GoogleTest and GoogleMock from /usr/src/googletest.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
    endif()
endforeach()

# XmlLite has no MinGW import library: a .def naming its one entry point and dlltool make one.
set(rd_xmllite_def ${CMAKE_BINARY_DIR}/xmllite.def)
file(WRITE ${rd_xmllite_def} "LIBRARY xmllite.dll\nEXPORTS\nCreateXmlReader\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/lib/libxmllite.a
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
    COMMAND ${CMAKE_DLLTOOL} -d ${rd_xmllite_def} -l ${CMAKE_BINARY_DIR}/lib/libxmllite.a
    DEPENDS ${rd_xmllite_def}
    COMMENT "Making the XmlLite import library")
add_custom_target(rd_xmllite_import DEPENDS ${CMAKE_BINARY_DIR}/lib/libxmllite.a)
add_library(xmllite STATIC IMPORTED GLOBAL)
set_target_properties(xmllite PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/lib/libxmllite.a)
add_dependencies(xmllite rd_xmllite_import)

# System DLLs that the first window does not need are loaded at their first call (delay-load
# import libraries; the helper __delayLoadHelper2 comes from the MinGW-w64 runtime's libdelayimp):
# the accessibility objects at the first WM_GETOBJECT, WinHTTP at the worker's first service call,
# the address and device look-ups at the first discovery, GDI+ and Uniscribe at the first paint,
# the save dialog and the shell at their first use. Each is an imported library of the name the
# targets link, made from the exported names of MinGW-w64's own import library for that DLL.
set(rd_delay_loaded_dlls oleacc:OLEACC.dll oleaut32:OLEAUT32.dll comdlg32:comdlg32.dll iphlpapi:IPHLPAPI.DLL
    winhttp:WINHTTP.dll usp10:USP10.dll gdiplus:gdiplus.dll shell32:SHELL32.dll)
set(rd_delay_dir ${CMAKE_BINARY_DIR}/delay-load)
file(MAKE_DIRECTORY ${rd_delay_dir})
find_library(rd_delayimp_library delayimp REQUIRED)
foreach(entry ${rd_delay_loaded_dlls})
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 dll)
    find_library(rd_import_${name} ${name} REQUIRED)
    set(archive ${rd_delay_dir}/lib${name}_delayed.a)
    if(NOT EXISTS ${archive} OR ${rd_import_${name}} IS_NEWER_THAN ${archive})
        execute_process(COMMAND ${CMAKE_NM} -g ${rd_import_${name}} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@]+" imports "${symbols}")
        list(TRANSFORM imports REPLACE " I __imp_" "")
        list(REMOVE_DUPLICATES imports)
        list(JOIN imports "\n" exports)
        file(WRITE ${rd_delay_dir}/${name}.def "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
        execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${rd_delay_dir}/${name}.def --dllname ${dll}
                                --output-delaylib ${archive} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${archive} INTERFACE_LINK_LIBRARIES
                                                                          ${rd_delayimp_library})
endforeach()

# Tests run under Wine (ctest's cross-compiling emulator) in a private prefix inside this folder.
set(RD_WINE_DIR /usr/lib/wine CACHE PATH "Folder holding wine64 and wineserver")
set(RD_WINE_BUILD_DIR ${CMAKE_BINARY_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-emulator.sh ${CMAKE_BINARY_DIR}/wine-emulator.sh @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-emulator.sh)
# Every Windows test needs the prefix's server (the fixture "wine", see tests/windows/).
set(RD_WINE_FIXTURE wine)

# The stand-ins are Linux programs even in the Windows build: the Windows tests talk to them over
# loopback, as the Windows program talks to the real service. They are built for this machine,
# from this same tree, into build-windows/host/.
include(ExternalProject)
set(RD_HOST_BIN_DIR ${CMAKE_BINARY_DIR}/host/bin)
ExternalProject_Add(rd_host_standins
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRD_STANDINS_ONLY=ON -DRD_BUILD_GUI=OFF
        -DRD_BUILD_BENCHMARKS=OFF -DCMAKE_TOOLCHAIN_FILE=
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zt-standin vci-standin rdiag x-window-tool udp-peer
        rd-soak
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${RD_HOST_BIN_DIR}/zt-standin ${RD_HOST_BIN_DIR}/vci-standin ${RD_HOST_BIN_DIR}/rdiag
        ${RD_HOST_BIN_DIR}/udp-peer ${RD_HOST_BIN_DIR}/rd-soak
        ${CMAKE_BINARY_DIR}/host/tests/x-window-tool)
