# A platform's row: builds the program and the experiments as a user would,
# with the row's OPTIONS (a compiler, or a toolchain file and its options;
# "|" between them), then runs the process-level tests of the build in
# TESTS_DIR on that build, naming it in LIFETIMES_TESTED_BUILD. Writes row.txt
# for the table: what runs the programs and, where COMPILER_PACKAGE names the
# compiler's package, that package's version; the build's toolchain.txt and
# commands/platform.txt say the rest.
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
set(record "runner ${runner}\n")

# The version of the compiler's package, without Debian's epoch and revision.
if(COMPILER_PACKAGE)
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${COMPILER_PACKAGE}
        OUTPUT_VARIABLE version RESULT_VARIABLE status TIMEOUT 30)
    if(NOT status EQUAL 0 OR NOT version MATCHES "^([0-9]+:)?([0-9]+(\\.[0-9]+)*)")
        message(FATAL_ERROR "dpkg-query knows no version of ${COMPILER_PACKAGE}: ${version}")
    endif()
    string(APPEND record "compiler-package ${CMAKE_MATCH_2}\n")
endif()

lifetimes_step(test ${CMAKE_COMMAND} -E env LIFETIMES_TESTED_BUILD=${build}
    ${CMAKE_CTEST_COMMAND} --test-dir ${TESTS_DIR} -L process --parallel ${TEST_JOBS}
        --output-on-failure --no-tests=error)
file(WRITE ${ROW_DIR}/row.txt "${record}")
message(STATUS "runs ${runner}")
