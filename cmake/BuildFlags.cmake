# The distribution's compiler and linker flags on Debian, as dpkg-buildflags gives them to its own
# packages, with every hardening feature (bind-now too): for every build but the Debug and the
# sanitizer ones, whose -O0 does not go with _FORTIFY_SOURCE.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING)
    return()
endif()
find_program(TIKAROL_DPKG_BUILDFLAGS dpkg-buildflags)
set(default OFF)
if(TIKAROL_DPKG_BUILDFLAGS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT TIKAROL_SANITIZE)
    set(default ON)
endif()
option(TIKAROL_DISTRIBUTION_FLAGS "Build with the flags of dpkg-buildflags, hardening included"
       ${default})
if(NOT TIKAROL_DISTRIBUTION_FLAGS)
    return()
endif()
if(NOT TIKAROL_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "TIKAROL_DISTRIBUTION_FLAGS needs dpkg-buildflags (dpkg-dev)")
endif()

set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source folder, whose path -ffile-prefix-map then keeps out of the binary.
    execute_process(COMMAND ${TIKAROL_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
unset(ENV{DEB_BUILD_MAINT_OPTIONS})
# CMake has no CPPFLAGS of its own; Debian's own CMake builds put them with the compiler's. The
# build folder's path is kept out too (moc's files are there), so that the binary is the same
# wherever it is built.
string(APPEND CMAKE_CXX_FLAGS " ${CPPFLAGS} ${CXXFLAGS} -ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${LDFLAGS}")
endforeach()
