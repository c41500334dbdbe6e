# Ends the wine server that the platform rows leave behind. It may have gone
# by itself already, when `wineserver --kill` finds nothing to end and says
# so with status 1: what counts is that none is left once --wait returns.
execute_process(COMMAND wineserver --kill OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND wineserver --wait RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the wine server did not end: wineserver --wait gave ${status}")
endif()
