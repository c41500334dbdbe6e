# The page's build asked for without the tools it needs stops at configure,
# naming each missing tool and its Debian package; the browser test without
# Chromium reports itself skipped, naming its package. A tool counts as
# missing where its path, kept from an earlier configure, has gone.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
set(gone ${ROW_DIR}/gone)
set(web -DLIFETIMES_BUILD_WEB=ON -DLIFETIMES_BUILD_TESTS=OFF -DLIFETIMES_BUILD_EXPERIMENTS=OFF)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${ROW_DIR}/without-tools ${web}
        -DLIFETIMES_EMXX=${gone}/em++ -DLIFETIMES_NPM=${gone}/npm
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status TIMEOUT 120)
message("${output}")
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(status EQUAL 0)
    message(SEND_ERROR "the page's build was configured without em++ and npm")
endif()
foreach(named IN ITEMS "em++ (Debian package emscripten)" "npm (Debian package npm)")
    string(FIND "${output}" "${named}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "configure did not name ${named}")
    endif()
endforeach()

lifetimes_step(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${ROW_DIR}/without-chromium ${web}
    -DLIFETIMES_CHROMIUM=${gone}/chromium)
# Only the browser test, without the page's build that it would need.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${ROW_DIR}/without-chromium
        -R "^Web\\.PageShowsEveryRun$" -FS web -V --no-tests=error
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status TIMEOUT 120)
message("${output}")
string(FIND "${output}" "Web.PageShowsEveryRun (Skipped)" skipped)
string(FIND "${output}" "(Debian package chromium)" named)
if(NOT status EQUAL 0 OR skipped EQUAL -1 OR named EQUAL -1)
    message(SEND_ERROR "without Chromium the browser test did not report itself skipped, naming the package chromium")
endif()
