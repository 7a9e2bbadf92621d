# The release: its number and its date, from packaging/changelog.in, where every release is written
# down, newest first, as a Debian changelog whose signatures name the maintainer that builds it.
# The number is the program's version, project(VERSION), and a revision of the packages' own
# ("1.0.0.0-2") that goes up with every release, also when the program stays at its version: the
# packages, the installer and the list of installed programs carry it, the program's own version
# resource keeps project(VERSION).
set(TIKAROL_MAINTAINER "The Tikarol developers <tikarol@example.org>"
    CACHE STRING "Who makes the packages, as \"Name <address>\" (scripts/release asks for it)")
set(TIKAROL_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TIKAROL_CHANGELOG})

# TIKAROL_RELEASE, its TIKAROL_PACKAGE_REVISION and TIKAROL_RELEASE_DATE (YYYY-MM-DD) are the
# newest entry's; TIKAROL_RELEASES_XML is every entry as AppStream's <release> elements.
block(PROPAGATE TIKAROL_RELEASE TIKAROL_PACKAGE_REVISION TIKAROL_RELEASE_DATE TIKAROL_RELEASES_XML)
    file(STRINGS ${TIKAROL_CHANGELOG} headings REGEX "^[^ ]")
    file(STRINGS ${TIKAROL_CHANGELOG} signatures REGEX "^ -- ")
    list(LENGTH headings count)
    list(LENGTH signatures signed)
    if(count EQUAL 0 OR NOT count EQUAL signed)
        message(FATAL_ERROR "${TIKAROL_CHANGELOG}: ${count} entries and ${signed} signature lines")
    endif()
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    set(TIKAROL_RELEASES_XML "")
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        list(GET headings ${index} heading)
        list(GET signatures ${index} signature)
        if(NOT heading MATCHES "^tikarol \\(([0-9.]+)-([1-9][0-9]*)\\) [a-z]+; urgency=[a-z]+$")
            message(FATAL_ERROR "${TIKAROL_CHANGELOG}: not a heading \"tikarol (<version>-<n>) "
                                "stable; urgency=medium\": ${heading}")
        endif()
        set(version ${CMAKE_MATCH_1})
        set(revision ${CMAKE_MATCH_2})
        if(NOT signature MATCHES
           "^ -- @TIKAROL_MAINTAINER@  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) 00:00:00 \\+0000$")
            message(FATAL_ERROR "${TIKAROL_CHANGELOG}: not a signature \" -- "
                "@TIKAROL_MAINTAINER@  <Day>, <DD> <Mon> <YYYY> 00:00:00 +0000\": ${signature}")
        endif()
        list(FIND months ${CMAKE_MATCH_2} month)
        if(month LESS 0)
            message(FATAL_ERROR "${TIKAROL_CHANGELOG}: no month ${CMAKE_MATCH_2}: ${signature}")
        endif()
        math(EXPR month "${month} + 1")
        if(month LESS 10)
            set(month 0${month})
        endif()
        set(date ${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1})
        string(APPEND TIKAROL_RELEASES_XML
               "\n    <release version=\"${version}-${revision}\" date=\"${date}\"/>")
        if(index EQUAL 0)
            if(NOT version STREQUAL PROJECT_VERSION)
                message(FATAL_ERROR "${TIKAROL_CHANGELOG}: the newest release is of version "
                    "${version}, project(VERSION) is ${PROJECT_VERSION}: write down the release "
                    "of ${PROJECT_VERSION} at the top")
            endif()
            set(TIKAROL_RELEASE ${version}-${revision})
            set(TIKAROL_PACKAGE_REVISION ${revision})
            set(TIKAROL_RELEASE_DATE ${date})
        endif()
    endforeach()
    string(STRIP "${TIKAROL_RELEASES_XML}" TIKAROL_RELEASES_XML)
endblock()
# For the scripts that package the build (packaging/windows/package).
set(TIKAROL_RELEASE ${TIKAROL_RELEASE} CACHE INTERNAL "The release, from packaging/changelog.in")
