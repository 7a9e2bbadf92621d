# What `cmake --install` puts where: the program and, on freedesktop systems, its menu entry,
# its icon in the hicolor theme and its AppStream metainfo.
include(GNUInstallDirs)

# Package builds must not inherit the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
    # A folder that runs as it stands: Tikarol.exe with the Qt and MinGW runtime DLLs it loads,
    # found from its imports, and the plugins Qt loads at run time (the desktop, the native style).
    install(TARGETS Tikarol RUNTIME_DEPENDENCY_SET tikarol_dlls RUNTIME DESTINATION .)
    # CMake finds the imported DLLs by their names in lower case, which Qt's are not.
    install(IMPORTED_RUNTIME_ARTIFACTS Qt6::Core Qt6::Gui Qt6::Widgets DESTINATION .)
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
    set(dll_dirs)
    foreach(dll IN LISTS TIKAROL_MINGW_RUNTIME)
        cmake_path(GET dll PARENT_PATH dir)
        list(APPEND dll_dirs ${dir})
    endforeach()
    list(REMOVE_DUPLICATES dll_dirs)
    if(CMAKE_CROSSCOMPILING)
        # CMake reads the imports with the cross objdump only when told to.
        install(CODE "
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")")
    endif()
    # The MinGW runtime; Windows' own DLLs are the system's.
    install(RUNTIME_DEPENDENCY_SET tikarol_dlls DESTINATION .
        PRE_INCLUDE_REGEXES "^lib" PRE_EXCLUDE_REGEXES ".*"
        DIRECTORIES ${dll_dirs})
    return()
endif()

install(TARGETS Tikarol RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT UNIX OR APPLE)
    return()
endif()

set(TIKAROL_APP_ID io.github.tikarol.Tikarol)
set(TIKAROL_DESKTOP_ID tikarol.desktop)
set(TIKAROL_ICON_NAME tikarol)
set(TIKAROL_EXECUTABLE Tikarol)
# 32 is MAINICON's own size; the larger ones are for menus and software centres.
set(TIKAROL_ICON_SIZES 32 48 64 128 256)

# The theme icons are made from resources/MAINICON.xpm at build time, so there is one drawing.
add_executable(tikarol_icons ${PROJECT_SOURCE_DIR}/tools/icons.cpp)
target_link_libraries(tikarol_icons PRIVATE Qt6::Gui)
tikarol_warnings(tikarol_icons)
set_target_properties(tikarol_icons PROPERTIES AUTOMOC OFF AUTORCC OFF)

set(TIKAROL_ICON_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
set(TIKAROL_ICON_FILES)
foreach(size IN LISTS TIKAROL_ICON_SIZES)
    list(APPEND TIKAROL_ICON_FILES
         ${TIKAROL_ICON_DIR}/${size}x${size}/apps/${TIKAROL_ICON_NAME}.png)
endforeach()
add_custom_command(
    OUTPUT ${TIKAROL_ICON_FILES}
    COMMAND tikarol_icons ${PROJECT_SOURCE_DIR}/resources/MAINICON.xpm
            ${TIKAROL_ICON_DIR}/%1x%1/apps/${TIKAROL_ICON_NAME}.png ${TIKAROL_ICON_SIZES}
    DEPENDS tikarol_icons ${PROJECT_SOURCE_DIR}/resources/MAINICON.xpm
    COMMENT "Making the theme icons from MAINICON.xpm"
    VERBATIM)
add_custom_target(tikarol_theme_icons ALL DEPENDS ${TIKAROL_ICON_FILES})

set(TIKAROL_METAINFO ${PROJECT_BINARY_DIR}/packaging/${TIKAROL_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tikarol.metainfo.xml.in ${TIKAROL_METAINFO} @ONLY)
set(TIKAROL_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/packaging/${TIKAROL_DESKTOP_ID})

# gzip -n: no name or time stamp inside, so that the package is the same on every build.
find_program(TIKAROL_GZIP gzip REQUIRED)
set(TIKAROL_MANUAL_PAGE ${PROJECT_BINARY_DIR}/packaging/${TIKAROL_EXECUTABLE}.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/Tikarol.1.in ${TIKAROL_MANUAL_PAGE} @ONLY)
add_custom_command(
    OUTPUT ${TIKAROL_MANUAL_PAGE}.gz
    COMMAND ${TIKAROL_GZIP} -9 -n -k -f ${TIKAROL_MANUAL_PAGE}
    DEPENDS ${TIKAROL_MANUAL_PAGE}
    VERBATIM)
add_custom_target(tikarol_manual_page ALL DEPENDS ${TIKAROL_MANUAL_PAGE}.gz)

install(FILES ${TIKAROL_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TIKAROL_MANUAL_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TIKAROL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS TIKAROL_ICON_SIZES)
    install(FILES ${TIKAROL_ICON_DIR}/${size}x${size}/apps/${TIKAROL_ICON_NAME}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
