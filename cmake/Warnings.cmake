# The warnings that each of the project's own targets is built with, and kept free of; set per
# target, so that what the project builds of others' code, and what includes it, keeps its own.
function(tikarol_warnings)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE
            $<$<COMPILE_LANG_AND_ID:CXX,MSVC>:/W4>
            $<$<NOT:$<COMPILE_LANG_AND_ID:CXX,MSVC>>:-Wall;-Wextra;-Wpedantic>)
    endforeach()
endfunction()
