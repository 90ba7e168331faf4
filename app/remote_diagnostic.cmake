# The program: remote-diagnostic, its entry over the start-up order (app/program_entry.cpp), with the
# resource folder beside it in the build tree (rd_resources) and an installed layout:
#   <prefix>/bin/remote-diagnostic                         the program
#   <prefix>/share/remote-diagnostic/                      its skins and messages.xml
#   <prefix>/share/applications/remote-diagnostic.desktop  the desktop entry
#   <prefix>/share/icons/hicolor/scalable/apps/remote-diagnostic.svg
# (rdiag and the man pages: cli/CMakeLists.txt and cmake/Packaging.cmake.)
if(NOT RD_BUILD_GUI)
    return()
endif()

if(WIN32)
    # A window program (no console), with its manifest.
    enable_language(RC)
    add_executable(remote-diagnostic WIN32 ${CMAKE_CURRENT_LIST_DIR}/main.cpp
        ${CMAKE_SOURCE_DIR}/packaging/windows/remote-diagnostic.rc)
    add_dependencies(remote-diagnostic rd_resources)
    target_include_directories(remote-diagnostic PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(remote-diagnostic PRIVATE rd_program_entry)
    return()
endif()

add_executable(remote-diagnostic ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_include_directories(remote-diagnostic PRIVATE ${CMAKE_SOURCE_DIR})
# rd_program_entry (defined with the windows in ui/) brings the windows, the toolkit and rd_app.
target_link_libraries(remote-diagnostic PRIVATE rd_program_entry)
add_dependencies(remote-diagnostic rd_resources)

# Installed as a Linux package lays it out; the program finds its resources in
# <prefix>/share/remote-diagnostic when there is no "resource" folder beside it.
install(TARGETS remote-diagnostic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resource/ DESTINATION ${CMAKE_INSTALL_DATADIR}/remote-diagnostic
    COMPONENT program)
# The windows' icon, the same SVG as the desktop entry's, among the resources.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/remote-diagnostic.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/remote-diagnostic
    COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/remote-diagnostic.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/remote-diagnostic.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
