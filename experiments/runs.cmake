# Reads runs.json, the one list of the programs that the build, the tests and
# the page use, and of their runs (its fields: HACKING.md, "The list of
# runs"). Each folder that includes this reads the list afresh, and a change
# to it configures the build again.
set(lifetimes_runs_file ${CMAKE_CURRENT_LIST_DIR}/runs.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lifetimes_runs_file})
file(READ ${lifetimes_runs_file} lifetimes_runs)

# lifetimes_json(<out> <default> <path>...): the value at the path in the
# list, or <default> where the list has none there.
function(lifetimes_json out default)
    string(JSON value ERROR_VARIABLE missing GET "${lifetimes_runs}" ${ARGN})
    if(missing)
        set(value "${default}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# lifetimes_json_indices(<out> <path>...): the indices of the array at the
# path, a CMake list, empty where the array is.
function(lifetimes_json_indices out)
    string(JSON length ERROR_VARIABLE missing LENGTH "${lifetimes_runs}" ${ARGN})
    set(indices "")
    if(NOT missing AND length GREATER 0)
        math(EXPR last "${length} - 1")
        foreach(index RANGE ${last})
            list(APPEND indices ${index})
        endforeach()
    endif()
    set(${out} ${indices} PARENT_SCOPE)
endfunction()

# lifetimes_json_strings(<out> <path>...): the array of strings at the path,
# as a CMake list.
function(lifetimes_json_strings out)
    lifetimes_json_indices(indices ${ARGN})
    set(strings "")
    foreach(index IN LISTS indices)
        string(JSON value GET "${lifetimes_runs}" ${ARGN} ${index})
        list(APPEND strings "${value}")
    endforeach()
    set(${out} ${strings} PARENT_SCOPE)
endfunction()

# lifetimes_json_programs(<out>): the indices of the programs.
function(lifetimes_json_programs out)
    lifetimes_json_indices(indices programs)
    set(${out} ${indices} PARENT_SCOPE)
endfunction()
