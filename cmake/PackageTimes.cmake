# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): every time stamp inside is
# SOURCE_DATE_EPOCH, so that two packages of one source are the same bytes: the packager's own if
# set, else the build's (cmake/SourceDate.cmake), which its binary was built with too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TIKAROL_SOURCE_DATE_EPOCH})
endif()
