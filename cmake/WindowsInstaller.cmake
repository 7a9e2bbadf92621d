# The Windows installer: packaging/windows/Tikarol.nsi.in, filled in with the release and the
# icon, for NSIS's makensis. packaging/windows/package lays out the deployed folder and the lists
# of its files beside the script's output, then runs makensis on it.
if(NOT WIN32)
    return()
endif()

foreach(part MAJOR MINOR PATCH TWEAK)
    set(version_${part} ${PROJECT_VERSION_${part}})
    if("${version_${part}}" STREQUAL "")
        set(version_${part} 0)
    endif()
endforeach()
set(TIKAROL_FILE_VERSION ${version_MAJOR}.${version_MINOR}.${version_PATCH}.${version_TWEAK})
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/Tikarol.nsi.in
               ${PROJECT_BINARY_DIR}/windows/Tikarol.nsi @ONLY)
