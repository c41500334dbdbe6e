# A row that builds with a preset, of the matrix or of the lint: configures
# the project with the preset PRESET and the row's own OPTIONS ("|" between
# them), builds everything, and runs every test but those whose labels are
# in LEFT_OUT ("|" between them), unless BUILD_ONLY.
#
# With SHARED_TESTS, a build folder of the same compiler whose tests are
# compiled as this row's would be (the tests name C++17 on their targets,
# whatever the row's standard) but for the optimisation, the row builds what
# the tests run, not the tests, and runs that build's tests on its own build,
# naming it in LIFETIMES_TESTED_BUILD.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
lifetimes_split(OPTIONS)
# The labels left out, as one regular expression that matches only them.
set(selection "")
if(LEFT_OUT)
    set(selection -LE "^(${LEFT_OUT})$")
endif()

lifetimes_step(configure ${CMAKE_COMMAND} --preset ${PRESET} -S ${SOURCE_DIR} -B ${ROW_DIR} ${OPTIONS})
if(BUILD_ONLY)
    lifetimes_step(build ${CMAKE_COMMAND} --build ${ROW_DIR} --parallel ${JOBS})
    return()
endif()
if(NOT SHARED_TESTS)
    lifetimes_step(build ${CMAKE_COMMAND} --build ${ROW_DIR} --parallel ${JOBS})
    lifetimes_step(test ${CMAKE_CTEST_COMMAND} --test-dir ${ROW_DIR} --parallel ${TEST_JOBS}
        ${selection} --output-on-failure --no-tests=error)
    return()
endif()

# The programs the tests run: the program, the experiments, and the two that
# memcheck compares.
lifetimes_step(build ${CMAKE_COMMAND} --build ${ROW_DIR} --parallel ${JOBS}
    --target lifetimes experiments lifetimes_dynamic iostream_baseline)
lifetimes_step(test ${CMAKE_COMMAND} -E env LIFETIMES_TESTED_BUILD=${ROW_DIR}
    ${CMAKE_CTEST_COMMAND} --test-dir ${SHARED_TESTS} --parallel ${TEST_JOBS}
        ${selection} --output-on-failure --no-tests=error)
