# Every C and C++ file that git tracks is formatted as .clang-format says.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
execute_process(COMMAND ${GIT} ls-files -- *.cpp *.hpp *.c *.h WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${files}")
list(LENGTH files count)
message(STATUS "${count} files")
execute_process(COMMAND ${NEEDS_PATH} --dry-run --Werror ${files} WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "clang-format would change the files above")
endif()
