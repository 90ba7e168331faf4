# The Linux package: man pages (configured with the project's version, compressed as Debian
# keeps them) and the .deb built by CPack (`./run package`, or `cpack -G DEB` in the build folder).
# Only the "program" component goes into the package; the stand-ins stay out of it.

find_program(RD_GZIP gzip REQUIRED)
set(rd_man_pages)
foreach(page rdiag remote-diagnostic)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
        COMMAND ${RD_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/man/${page}.1 > ${CMAKE_BINARY_DIR}/man/${page}.1.gz
        DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
        COMMENT "Compressing the man page ${page}.1")
    list(APPEND rd_man_pages ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
# The package's changelog, compressed as Debian keeps it (a native package: changelog.gz), and its
# machine-readable copyright file, which names what is compiled into the programs.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${RD_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
    COMMENT "Compressing the changelog")
add_custom_target(rd_man_pages ALL DEPENDS ${rd_man_pages} ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${rd_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/remote-diagnostic COMPONENT program)

set(RD_PACKAGE_MAINTAINER "Remote Diagnostic maintainers <maintainers@remote-diagnostic.invalid>"
    CACHE STRING "The Maintainer field of the .deb")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME remote-diagnostic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Remote Diagnostic maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RD_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary; CPack indents the long description's lines itself, and keeps its
# line breaks (Debian wants lines of at most 80 characters).
set(CPACK_PACKAGE_DESCRIPTION "Joins a ZeroTier virtual network by its eight-digit number through the\n\
local ZeroTier One service, finds the vehicle communication interface across\n\
it with a UDP multicast discovery exchange, and chats with the remote side.\n\
Every step is reported in a coloured session log in English or Chinese. The\n\
rdiag command does the same from a terminal, for technicians and scripts.")
# The libraries the executables link are found by dpkg-shlibdeps; Qt's SVG plugin (the window
# icon) is loaded at run time, so it is named here; the Chinese interface needs a CJK font, and
# the program drives a ZeroTier One service installed beside it. The HTTP client needs libcurl's
# protocol lists (7.85), newer than the symbols that dpkg-shlibdeps sees ask for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcurl4 (>= 7.85.0), fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zerotier-one")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://remote-diagnostic.invalid/")
set(CPACK_STRIP_FILES ON)
include(CPack)
