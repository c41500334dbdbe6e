# The README's platforms table, made from the rows' records: each row's
# target (from the list), its build's toolchain.txt, and its row.txt. Fails
# where the README's table differs, printing the new one, which it also
# writes to this check's folder as platforms-table.md.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/readme.cmake)
include(${ROWS_FILE})

# The name a compiler goes by on the command line.
set(command_GNU g++)
set(command_Clang clang++)

set(table
    "| target | compiler | libraries | runs under | tests passed |"
    "|---|---|---|---|---:|")
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 target)
    list(GET row 1 folder)
    foreach(file build/toolchain.txt row.txt)
        if(NOT EXISTS ${folder}/${file})
            message(FATAL_ERROR "${folder} has no ${file}: the row has not run")
        endif()
        file(STRINGS ${folder}/${file} lines)
        foreach(line IN LISTS lines)
            if(line MATCHES "^([^ ]+) (.*)$")
                set(field_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
            endif()
        endforeach()
    endforeach()
    string(REGEX MATCH "^[^ ]+" id "${field_compiler}")
    string(REGEX REPLACE "^[^ ]+ " "${command_${id}} " compiler "${field_compiler}")
    list(APPEND table
        "| ${target} | ${compiler} | ${field_c++-library}, ${field_c-library} | ${field_runner} | ${field_passed} |")
endforeach()

lifetimes_readme_block(${SOURCE_DIR}/README.md "<!-- platforms table -->" readme)
list(JOIN table "\n" made)
list(JOIN readme "\n" shown)
file(WRITE ${ROW_DIR}/platforms-table.md "${made}\n")
message("${made}")
if(NOT made STREQUAL shown)
    message(FATAL_ERROR "README.md's platforms table is not this run's: put in the table above (${ROW_DIR}/platforms-table.md)")
endif()
