# Tools that configure found and that have gone since: every test that runs
# one reports itself skipped, naming the tool and its Debian package, and
# none fails or is left not run. The build is configured with each tool's
# path pointed at a file that does not exist.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
set(build ${ROW_DIR}/build)
set(gone ${ROW_DIR}/gone)

# tool | its cache variable | its package | the tests that run it
set(cases
    "valgrind|LIFETIMES_VALGRIND|valgrind|Memcheck.CleanAndAllocatingNothingOfItsOwn"
    "strace|LIFETIMES_STRACE|strace|Readable/WriteCalls.OnePerFlushedLine/File"
    "gdb|LIFETIMES_GDB|gdb|Trace.Program"
    "groff|GROFF_EXECUTABLE|groff-base|ManualPage.RendersWithoutWarnings"
    "mandoc|MANDOC_EXECUTABLE|mandoc|ManualPage.PassesMandocLint")
set(options "")
set(names "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 tool)
    list(GET case 1 variable)
    list(APPEND options -D${variable}=${gone}/${tool})
    list(GET case 3 test)
    list(APPEND names "${test}")
endforeach()

lifetimes_step(configure ${CMAKE_COMMAND} --preset checked-debug -S ${SOURCE_DIR} -B ${build}
    -DLIFETIMES_BUILD_EXPERIMENTS=OFF ${options})
lifetimes_step(build ${CMAKE_COMMAND} --build ${build} --parallel ${JOBS} --target lifetimes
    lifetimes_dynamic iostream_baseline lifetimes_process_tests lifetimes_memcheck_tests
    lifetimes_without_debug_information)
# The tracer's tests skip before they use the debug build, which is left out.
list(JOIN names "|" selection)
string(REPLACE "." "\\." selection "${selection}")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build} -R "^(${selection})$"
        -FS trace_debug_build -V --no-tests=error
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status TIMEOUT 300)
message("${output}")
if(NOT status EQUAL 0)
    message(SEND_ERROR "a test whose tool has gone failed (${status}) instead of reporting itself skipped")
endif()
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 tool)
    list(GET case 2 package)
    list(GET case 3 test)
    string(FIND "${output}" "${tool} is no longer at ${gone}/${tool}, where configure found it (Debian package ${package})" named)
    string(FIND "${output}" "${test} (Skipped)" skipped)
    if(named EQUAL -1 OR skipped EQUAL -1)
        message(SEND_ERROR "${test} did not report itself skipped, naming ${tool} and ${package}")
    endif()
endforeach()
