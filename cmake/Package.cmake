# `cpack -G DEB` from the build folder: a Debian package of what cmake/Install.cmake installs.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tikarol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# tikarol_<version>-<revision>_<arch>.deb, as Debian names a package's revisions.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TIKAROL_PACKAGE_REVISION})
set(CPACK_PACKAGE_CONTACT ${TIKAROL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "New Year countdown on a full-screen window")
# Debian's extended description: lines of at most 80 characters, as CPack does not wrap them.
set(CPACK_PACKAGE_DESCRIPTION
    "Tikarol counts down to the New Year. It covers the primary screen with one\n"
    "black, always-on-top window and shows, in large aqua LED digits, the days,\n"
    "hours, minutes and seconds left until midnight at the end of 31 December.\n"
    "The countdown is also the window title, so the taskbar entry keeps counting\n"
    "while the window is minimised.\n"
    "\n"
    "The program is meant for December: started in any other month, it closes\n"
    "again after a second, so it may start with every desktop session. Its texts\n"
    "are Russian.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The file times inside: the build's one time (cmake/PackageTimes.cmake, read by cpack).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageTimes.cmake)
set(CPACK_TIKAROL_SOURCE_DATE_EPOCH ${TIKAROL_SOURCE_DATE_EPOCH})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TIKAROL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links, with their versions, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The layout was drawn for Arial's metrics, which Liberation Sans keeps.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)

# Every Debian package carries its copyright and changelog in /usr/share/doc/<package>.
set(TIKAROL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})

# The licence text as a DEP-5 paragraph: indented by one space, blank lines as " .".
block()
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
    string(FIND "${license}" "Permission" start)
    string(SUBSTRING "${license}" ${start} -1 license)
    string(STRIP "${license}" license)
    string(REPLACE "\n\n" "\n.\n" license "${license}")
    string(REPLACE "\n" "\n " TIKAROL_LICENSE_TEXT " ${license}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
                   ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
endblock()

# Every release, signed by the package's maintainer; changelog.Debian, as the package has a
# revision of its own.
configure_file(${TIKAROL_CHANGELOG} ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)

add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
    COMMAND ${TIKAROL_GZIP} -9 -n -k -f ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
    VERBATIM)
add_custom_target(tikarol_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)

install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${TIKAROL_DOC_DIR})

include(CPack)
