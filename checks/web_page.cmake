# The page that runs the WebAssembly builds, in headless Chromium: a build
# with the page's option on, and its tests (label web), which build the page
# and check every run of it.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

lifetimes_step(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${ROW_DIR} -G Ninja
    -DLIFETIMES_BUILD_WEB=ON -DLIFETIMES_BUILD_TESTS=OFF -DLIFETIMES_BUILD_EXPERIMENTS=OFF)
lifetimes_step(test ${CMAKE_CTEST_COMMAND} --test-dir ${ROW_DIR} -L web
    --output-on-failure --no-tests=error)
