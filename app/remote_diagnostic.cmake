# The program: remote-diagnostic, its entry over the start-up order (app/program_entry.cpp), with the
# resource folder beside it in the build tree (rd_resources) and an installed layout:
#   <prefix>/lib/remote-diagnostic/remote-diagnostic      the program
#   <prefix>/lib/remote-diagnostic/resource/               its skins and messages.xml, beside it
#   <prefix>/bin/remote-diagnostic                         a link to the program
#   <prefix>/share/applications/remote-diagnostic.desktop  the desktop entry
#   <prefix>/share/icons/hicolor/scalable/apps/remote-diagnostic.svg
# The program finds its resources beside the file it runs from (the link resolves to it).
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

include(GNUInstallDirs)
set(RD_PROGRAM_DIR lib/remote-diagnostic)
install(TARGETS remote-diagnostic RUNTIME DESTINATION ${RD_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resource/ DESTINATION ${RD_PROGRAM_DIR}/resource)
# The windows' icon, the same SVG as the desktop entry's.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/remote-diagnostic.svg DESTINATION ${RD_PROGRAM_DIR}/resource)
install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/remote-diagnostic\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ../${RD_PROGRAM_DIR}/remote-diagnostic \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ../${RD_PROGRAM_DIR}/remote-diagnostic\")
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/remote-diagnostic.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/remote-diagnostic.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
