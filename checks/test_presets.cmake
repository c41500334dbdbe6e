# HACKING.md's form of running a test preset fails where it selects no test,
# as the README's test command does with --no-tests=error: a label that no
# test carries must not pass. The form is run, as HACKING.md writes it, for
# every test preset, on an empty build folder of its configure preset, with
# a label that nothing carries.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

file(STRINGS ${SOURCE_DIR}/HACKING.md lines REGEX "ctest --preset debug")
if(NOT lines MATCHES "`[^`]*(ctest --preset debug[^`]*)`")
    message(FATAL_ERROR "HACKING.md shows no ctest --preset debug")
endif()
separate_arguments(form UNIX_COMMAND "${CMAKE_MATCH_1}")
list(POP_FRONT form)

file(COPY ${SOURCE_DIR}/CMakePresets.json DESTINATION ${ROW_DIR})
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" testPresets)
math(EXPR last "${count} - 1")
set(checked 0)
foreach(index RANGE ${last})
    string(JSON preset GET "${presets}" testPresets ${index})
    string(JSON hidden ERROR_VARIABLE no_hidden GET "${preset}" hidden)
    if(hidden)
        continue()
    endif()
    string(JSON name GET "${preset}" name)
    string(JSON configure GET "${preset}" configurePreset)
    file(MAKE_DIRECTORY ${ROW_DIR}/build-${configure})
    string(REPLACE ";debug;" ";${name};" command ";${form};")
    list(FILTER command EXCLUDE REGEX "^$")
    execute_process(COMMAND ${CMAKE_CTEST_COMMAND} ${command} -L no-test-carries-this-label
        WORKING_DIRECTORY ${ROW_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE output
        ERROR_VARIABLE output TIMEOUT 30)
    if(status EQUAL 0)
        list(JOIN command " " shown)
        message(SEND_ERROR "ctest ${shown} passes with no test:\n${output}")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
    message(FATAL_ERROR "CMakePresets.json has no test preset: the search is wrong")
endif()
message(STATUS "${checked} test presets checked")
