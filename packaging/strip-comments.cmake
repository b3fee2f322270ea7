# Run by CPack on the staged files before it makes a package
# (CPACK_PRE_BUILD_SCRIPTS): the compiler's identification in each program's
# .comment section is of no use installed, and Debian's own packages go without
# it (dh_strip drops it). The debug symbols are split off afterwards.
find_program(objcopy NAMES objcopy)
if(NOT objcopy)
    message(FATAL_ERROR "objcopy (binutils) is needed to make the package")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(f IN LISTS staged)
    if(IS_SYMLINK "${f}")
        continue()
    endif()
    file(READ "${f}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND ${objcopy} --remove-section=.comment "${f}"
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "objcopy --remove-section=.comment ${f} failed")
        endif()
    endif()
endforeach()
