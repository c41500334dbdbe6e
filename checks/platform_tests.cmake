# The process-level tests for this machine that every platform's row runs on
# its own build: configured and built once, in this check's folder.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
lifetimes_step(configure ${CMAKE_COMMAND} --preset platform-tests -S ${SOURCE_DIR} -B ${ROW_DIR})
lifetimes_step(build ${CMAKE_COMMAND} --build ${ROW_DIR} --target lifetimes_process_tests
    --parallel ${JOBS})
