# Running the Windows build's own programs under Wine (CMAKE_CROSSCOMPILING_EMULATOR): the icon
# tool at build time and the tests. A Wine prefix of the build's own, and Qt's and the MinGW
# runtime's DLLs on the search path, as they would sit next to the program once deployed.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING))
    return()
endif()

set(TIKAROL_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
set(dll_dirs $<TARGET_FILE_DIR:Qt6::Core>)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    cmake_path(NORMAL_PATH path)
    cmake_path(GET path PARENT_PATH dir)
    list(APPEND TIKAROL_MINGW_RUNTIME ${path})
    list(APPEND dll_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES dll_dirs)
list(TRANSFORM dll_dirs PREPEND "Z:")
string(JOIN "$<SEMICOLON>" wine_path ${dll_dirs})
# Escaped for a list, such as a test's ENVIRONMENT; it stays so only inside quotes.
string(JOIN "\\;" TIKAROL_WINE_TEST_PATH ${dll_dirs})

# As NAME=VALUE items, for `cmake -E env` in a command. Gecko and Mono are not asked for: no
# program here needs them; nor is winemenubuilder, which would make menu folders in the home
# folder (all in one list of DLLs, as a ";" would split the CMake list). The wineserver keeps its
# socket folder in TMPDIR, one of the build's own rather than one more in /tmp for every prefix.
set(TIKAROL_WINE_TMPDIR ${PROJECT_BINARY_DIR}/tmp)
file(MAKE_DIRECTORY ${TIKAROL_WINE_TMPDIR})
set(TIKAROL_WINE_SETTINGS
    WINEPREFIX=${TIKAROL_WINE_PREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= TMPDIR=${TIKAROL_WINE_TMPDIR})
set(TIKAROL_WINE_ENVIRONMENT ${TIKAROL_WINE_SETTINGS} WINEPATH=${wine_path})
