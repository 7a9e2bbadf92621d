# `cpack -G DEB` from the build folder: a Debian package of what cmake/Install.cmake installs.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(TIKAROL_MAINTAINER "The Tikarol developers <tikarol@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tikarol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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

# The changelog entry's date in RFC 2822 form, from the release date (Sakamoto's weekday rule).
block()
    string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" date "${TIKAROL_RELEASE_DATE}")
    if(NOT date)
        message(FATAL_ERROR "TIKAROL_RELEASE_DATE is not YYYY-MM-DD: ${TIKAROL_RELEASE_DATE}")
    endif()
    set(year ${CMAKE_MATCH_1})
    set(month ${CMAKE_MATCH_2})
    set(day ${CMAKE_MATCH_3})
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    math(EXPR m "${month} - 1")
    list(GET offsets ${m} offset)
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    list(GET weekdays ${weekday} weekday)
    list(GET months ${m} month_name)
    if(day LESS 10)
        set(day "0${day}")
    endif()
    set(TIKAROL_RELEASE_DATE_RFC2822 "${weekday}, ${day} ${month_name} ${year} 00:00:00 +0000")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
                   ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
endblock()

add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${TIKAROL_GZIP} -9 -n -k -f ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(tikarol_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${TIKAROL_DOC_DIR})

include(CPack)
