# Run by cpack on the staged files before they are packed: Debian keeps manual pages compressed
# with gzip -9, without a name or time stamp in the header so that the package is reproducible.
file(GLOB_RECURSE klarven_pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man[1-9]/*.[1-9]")
foreach(page IN LISTS klarven_pages)
    execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip ${page} failed")
    endif()
endforeach()
