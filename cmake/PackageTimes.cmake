# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): every time stamp inside is
# SOURCE_DATE_EPOCH, so that two packages of one source are the same bytes. The builder's own
# SOURCE_DATE_EPOCH holds; else the time of the source's last commit: from git in a clone, from
# packaging/source-date-epoch (filled in by `git archive`) in a source tarball.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
set(source ${CPACK_TIKAROL_SOURCE_DIR})
file(READ ${source}/packaging/source-date-epoch epoch)
string(STRIP "${epoch}" epoch)
if(NOT epoch MATCHES "^[0-9]+$")
    find_program(git git)
    set(epoch "")
    if(git)
        execute_process(COMMAND ${git} -C ${source} rev-parse --show-toplevel
                        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        file(REAL_PATH "${source}" source)
        if(top AND top STREQUAL source)
            execute_process(COMMAND ${git} -C ${source} log -1 --format=%ct
                            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
    endif()
endif()
if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
else()
    message(WARNING "No SOURCE_DATE_EPOCH and no commit time for ${source}: "
                    "the package takes the files' own times")
endif()
