# The one time of the whole build, TIKAROL_SOURCE_DATE_EPOCH: what rcc writes into the binary's
# resource tree and cpack into the package, so that every build of one commit is the same bytes,
# whether from a clone, another clone or the source tarball. The builder's own SOURCE_DATE_EPOCH
# holds; else the time of the source's last commit: from git in a clone, from
# packaging/source-date-epoch (filled in by `git archive`) in a source tarball.
block(SCOPE_FOR VARIABLES PROPAGATE TIKAROL_SOURCE_DATE_EPOCH)
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT epoch MATCHES "^[0-9]+$")
        file(READ ${PROJECT_SOURCE_DIR}/packaging/source-date-epoch epoch)
        string(STRIP "${epoch}" epoch)
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        find_program(TIKAROL_GIT git)
        set(epoch "")
        if(TIKAROL_GIT)
            execute_process(COMMAND ${TIKAROL_GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                            OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
            if(top AND top STREQUAL source)
                execute_process(COMMAND ${TIKAROL_GIT} -C ${source} log -1 --format=%ct
                                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
                # A new commit, or another one checked out, configures the build anew.
                execute_process(COMMAND ${TIKAROL_GIT} -C ${source} rev-parse --path-format=absolute
                                        --git-path logs/HEAD --git-path HEAD
                                OUTPUT_VARIABLE heads OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
                string(REPLACE "\n" ";" heads "${heads}")
                foreach(head IN LISTS heads)
                    if(EXISTS ${head})
                        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
                                     CMAKE_CONFIGURE_DEPENDS ${head})
                    endif()
                endforeach()
            endif()
        endif()
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        message(WARNING "No SOURCE_DATE_EPOCH and no commit time for ${PROJECT_SOURCE_DIR}: the "
                        "build takes the time of the moment, and two builds differ")
        string(TIMESTAMP epoch "%s" UTC)
    endif()
    set(TIKAROL_SOURCE_DATE_EPOCH ${epoch})
endblock()
# For the scripts that package the build (packaging/windows/package).
set(TIKAROL_SOURCE_DATE_EPOCH ${TIKAROL_SOURCE_DATE_EPOCH} CACHE INTERNAL "The build's one time")

# Compiles a Qt resource collection into target, as AUTORCC would, with rcc writing
# TIKAROL_SOURCE_DATE_EPOCH in place of each file's time (AUTORCC runs rcc in the environment of
# the build tool, which has none).
function(tikarol_add_resources target qrc)
    cmake_path(ABSOLUTE_PATH qrc OUTPUT_VARIABLE qrc)
    cmake_path(GET qrc STEM name)
    cmake_path(GET qrc PARENT_PATH folder)
    file(STRINGS ${qrc} lines REGEX "<file[^>]*>[^<]+</file>")
    set(files)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE ".*<file[^>]*>([^<]+)</file>.*" "\\1" file "${line}")
        list(APPEND files ${folder}/${file})
    endforeach()
    set(options)
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        # The host's rcc compresses with zstd, which the Windows Qt is built without.
        set(options --no-zstd)
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/qrc_${name}.cpp)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TIKAROL_SOURCE_DATE_EPOCH}
                $<TARGET_FILE:Qt6::rcc> ${options} --name ${name} --output ${output} ${qrc}
        DEPENDS ${qrc} ${files}
        COMMENT "Compiling the resources of ${qrc}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
