# A platform's row: builds the program and the experiments as a user would,
# with the row's OPTIONS (a compiler, or a toolchain file and its options;
# "|" between them), then runs the process-level tests for this machine,
# pointed at that build. Writes row.txt for the table: what
# runs the programs, and how many tests passed; the build's own toolchain.txt
# says the rest.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
lifetimes_split(OPTIONS)
set(build ${ROW_DIR}/build)

lifetimes_step(configure ${CMAKE_COMMAND} --preset platform -S ${SOURCE_DIR} -B ${build} ${OPTIONS})
lifetimes_step(build ${CMAKE_COMMAND} --build ${build} --parallel ${JOBS})

# The command that runs the program is the emulator's words, then the
# program: the emulator names itself, with its version, when asked.
file(STRINGS ${build}/commands/lifetimes command)
list(LENGTH command words)
if(words GREATER 1)
    list(GET command 0 emulator)
    execute_process(COMMAND ${emulator} --version OUTPUT_VARIABLE version TIMEOUT 60)
    get_filename_component(emulator ${emulator} NAME)
    if(NOT version MATCHES "[0-9]+(\\.[0-9]+)+")
        message(FATAL_ERROR "${emulator} --version printed no version: ${version}")
    endif()
    set(runner "${emulator} ${CMAKE_MATCH_0}")
else()
    set(runner natively)
endif()

# The tests are the same for every row: one build of them for this machine,
# in TESTS_DIR, is pointed at each row's build in turn, which changes only
# what they run, not what they are built from.
file(LOCK ${TESTS_DIR}.lock GUARD PROCESS TIMEOUT 590)
if(EXISTS ${TESTS_DIR}/CMakeCache.txt)
    set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TESTS_DIR})
else()
    set(configure ${CMAKE_COMMAND} --preset platform-tests -S ${SOURCE_DIR} -B ${TESTS_DIR})
endif()
lifetimes_step(configure-tests ${configure} -DLIFETIMES_TESTED_BUILD=${build})
lifetimes_step(build-tests ${CMAKE_COMMAND} --build ${TESTS_DIR} --target lifetimes_process_tests
    --parallel ${JOBS})
lifetimes_step(test ${CMAKE_CTEST_COMMAND} --test-dir ${TESTS_DIR} -L process --parallel ${TEST_JOBS}
    --output-on-failure --no-tests=error --output-junit ${ROW_DIR}/process.xml)
file(LOCK ${TESTS_DIR}.lock RELEASE)

# Passed is run, less failed and skipped: the counts of ctest's record.
file(READ ${ROW_DIR}/process.xml record)
foreach(count tests failures skipped disabled)
    if(NOT record MATCHES "<testsuite[^>]*[ \t\n]${count}=\"([0-9]+)\"")
        message(FATAL_ERROR "${ROW_DIR}/process.xml has no count of ${count}")
    endif()
    set(count_${count} ${CMAKE_MATCH_1})
endforeach()
math(EXPR passed "${count_tests} - ${count_failures} - ${count_skipped} - ${count_disabled}")
file(WRITE ${ROW_DIR}/row.txt "runner ${runner}\npassed ${passed}\n")
message(STATUS "${runner}, ${passed} tests passed")
