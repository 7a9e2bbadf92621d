# Tikarol's Windows resources: the version resource and the MAINICON icon.
#
# resources/Tikarol.rc.in is configured with the version from project(VERSION), and MAINICON.ico is
# made at build time from resources/MAINICON.xpm by tools/ico.cpp, so the Windows icon always has
# the window icon's pixels. Windows builds compile both into Tikarol; elsewhere they are made for
# the test that compiles them with mingw-w64's windres and reads them back.

# Configures the resource script into <output> for the project's version, or for VERSION <a.b.c.d>
# if given; a missing part of the version is 0.
function(tikarol_configure_rc output)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION" "")
    if(DEFINED arg_VERSION)
        string(REPLACE "." ";" parts "${arg_VERSION}")
        foreach(part MAJOR MINOR PATCH TWEAK)
            set(PROJECT_VERSION_${part} "")
            list(POP_FRONT parts PROJECT_VERSION_${part})
        endforeach()
    endif()
    foreach(part MAJOR MINOR PATCH TWEAK)
        if("${PROJECT_VERSION_${part}}" STREQUAL "")
            set(PROJECT_VERSION_${part} 0)
        endif()
    endforeach()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/Tikarol.rc.in ${output} @ONLY)
endfunction()

# The script names the icon without a folder: both sit in one folder of the build tree.
set(TIKAROL_RC_FILE ${PROJECT_BINARY_DIR}/windows/Tikarol.rc)
set(TIKAROL_ICO_FILE ${PROJECT_BINARY_DIR}/windows/MAINICON.ico)
tikarol_configure_rc(${TIKAROL_RC_FILE})

if(WIN32 OR TIKAROL_TESTS)
    add_executable(tikarol_ico ${PROJECT_SOURCE_DIR}/tools/ico.cpp)
    target_link_libraries(tikarol_ico PRIVATE Qt6::Gui)
    tikarol_warnings(tikarol_ico)
    set(run_ico $<TARGET_FILE:tikarol_ico>)
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        # Built for Windows, the tool runs under the emulator, Wine.
        set(run_ico ${CMAKE_COMMAND} -E env ${TIKAROL_WINE_ENVIRONMENT}
            ${CMAKE_CROSSCOMPILING_EMULATOR} ${run_ico})
    elseif(WIN32)
        # The tool runs in the build, where Qt's DLLs are not yet on PATH.
        set(run_ico ${CMAKE_COMMAND} -E env
            --modify PATH=path_list_prepend:$<TARGET_FILE_DIR:Qt6::Gui> ${run_ico})
    endif()
    add_custom_command(OUTPUT ${TIKAROL_ICO_FILE}
        COMMAND ${run_ico} ${PROJECT_SOURCE_DIR}/resources/MAINICON.xpm ${TIKAROL_ICO_FILE}
        DEPENDS tikarol_ico ${PROJECT_SOURCE_DIR}/resources/MAINICON.xpm
        COMMENT "Making MAINICON.ico from MAINICON.xpm"
        VERBATIM)
    add_custom_target(tikarol_windows_icon ALL DEPENDS ${TIKAROL_ICO_FILE})
endif()

if(WIN32)
    # The script pulls in MAINICON.ico: make the icon first, and recompile the script when it changes.
    set_source_files_properties(${TIKAROL_RC_FILE} PROPERTIES OBJECT_DEPENDS ${TIKAROL_ICO_FILE})
    target_sources(Tikarol PRIVATE ${TIKAROL_RC_FILE})
    add_dependencies(Tikarol tikarol_windows_icon)
endif()
