# The build without GoogleTest: the program builds and prints the README's 17
# lines, and the README's test command fails, naming the package to install.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/readme.cmake)

lifetimes_step(configure ${CMAKE_COMMAND} --preset checked-release -S ${SOURCE_DIR} -B ${ROW_DIR}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DLIFETIMES_TEST_TOOLS=OFF)
lifetimes_step(build ${CMAKE_COMMAND} --build ${ROW_DIR} --parallel ${JOBS})

execute_process(COMMAND ${ROW_DIR}/lifetimes OUTPUT_VARIABLE output RESULT_VARIABLE status
    TIMEOUT 30)
lifetimes_readme_block(${SOURCE_DIR}/README.md "<!-- program output -->" expected)
list(JOIN expected "\n" expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL "${expected}\n")
    message(FATAL_ERROR "the program ended with ${status} and printed\n${output}\nnot the README's lines\n${expected}")
endif()

# The tools' tests need no GoogleTest, and are left out of this build.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${ROW_DIR} --output-on-failure --no-tests=error
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status TIMEOUT 120)
message("${output}")
if(status EQUAL 0 OR NOT output MATCHES "libgtest-dev")
    message(FATAL_ERROR "without GoogleTest the tests ended with ${status}, and must fail naming libgtest-dev")
endif()
