# Runs the tool TOOL with the words ARGS ("|" between them), its output going
# to the test's own. Where TOOL has gone since configure found it, the test
# reports itself skipped (SKIP_REGULAR_EXPRESSION "skipped: "), naming NAME
# and its Debian package PACKAGE.
if(NOT EXISTS "${TOOL}")
    message("skipped: ${NAME} is no longer at ${TOOL}, where configure found it (Debian package ${PACKAGE})")
    return()
endif()
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${TOOL} ${ARGS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME} ended with ${status}")
endif()
