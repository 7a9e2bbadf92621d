# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread flavour, which has
# std::thread); Wine runs what is built, so CTest and build-time tools work as on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIKAROL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIKAROL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIKAROL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TIKAROL_MINGW_TRIPLE}-windres)

# Libraries and headers only from the MinGW tree and the prefixes given (the cross Qt), never the
# host's; programs (moc, rcc, the compilers) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TIKAROL_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TIKAROL_WINE NAMES wine wine64)
if(TIKAROL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TIKAROL_WINE})
endif()
