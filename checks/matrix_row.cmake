# A row of the matrix, or of the lint: configures the project with the preset
# PRESET and the row's own OPTIONS ("|" between them), builds everything, and
# runs every test, or those that ctest's SELECTION options pick, unless
# BUILD_ONLY.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
lifetimes_split(OPTIONS)
lifetimes_split(SELECTION)

lifetimes_step(configure ${CMAKE_COMMAND} --preset ${PRESET} -S ${SOURCE_DIR} -B ${ROW_DIR} ${OPTIONS})
lifetimes_step(build ${CMAKE_COMMAND} --build ${ROW_DIR} --parallel ${JOBS})
if(NOT BUILD_ONLY)
    lifetimes_step(test ${CMAKE_CTEST_COMMAND} --test-dir ${ROW_DIR} --parallel ${TEST_JOBS}
        ${SELECTION} --output-on-failure --no-tests=error)
endif()
