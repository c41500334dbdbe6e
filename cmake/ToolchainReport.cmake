# Writes toolchain.txt into the build folder: the compiler, the C++ library
# and the C library, as this build itself sees them, each on a line of its
# own as "<what> <name and version>". A build for another platform cannot run what it builds,
# so the libraries' version macros are compiled into a string in an object
# file, which is then read back as text.

set(lifetimes_report_source ${CMAKE_CURRENT_LIST_DIR}/toolchain_report.cpp)
set(lifetimes_report_dir ${PROJECT_BINARY_DIR}/CMakeFiles/lifetimes_toolchain_report)

# A library compiles without a linker or a runtime for the target.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
try_compile(lifetimes_report_compiled ${lifetimes_report_dir} ${lifetimes_report_source}
    OUTPUT_VARIABLE lifetimes_report_log
    COPY_FILE ${lifetimes_report_dir}/report.bin)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)

set(lifetimes_cxx_library "unknown")
set(lifetimes_c_library "unknown")
if(lifetimes_report_compiled)
    file(STRINGS ${lifetimes_report_dir}/report.bin lifetimes_report_lines
        REGEX "lifetimes-toolchain-report ")
    foreach(line IN LISTS lifetimes_report_lines)
        if(line MATCHES "lifetimes-toolchain-report (c\\+\\+-library|c-library) (.*)$")
            set(what "${CMAKE_MATCH_1}")
            set(value "${CMAKE_MATCH_2}")
            # libc++ spells 19.1.7 as 190107; before 16, it spelt 13.0.0 as
            # 13000.
            if(value MATCHES "^libc\\+\\+ ([0-9]+)$")
                if(CMAKE_MATCH_1 LESS 100000)
                    math(EXPR major "${CMAKE_MATCH_1} / 1000")
                    math(EXPR minor "${CMAKE_MATCH_1} / 100 % 10")
                else()
                    math(EXPR major "${CMAKE_MATCH_1} / 10000")
                    math(EXPR minor "${CMAKE_MATCH_1} / 100 % 100")
                endif()
                math(EXPR patch "${CMAKE_MATCH_1} % 100")
                set(value "libc++ ${major}.${minor}.${patch}")
            endif()
            if(what STREQUAL "c++-library")
                set(lifetimes_cxx_library "${value}")
            else()
                set(lifetimes_c_library "${value}")
            endif()
        endif()
    endforeach()
else()
    message(STATUS "lifetimes: the toolchain report did not compile:\n${lifetimes_report_log}")
endif()

file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/toolchain.txt CONTENT
"system ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}
compiler ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}
c++-library ${lifetimes_cxx_library}
c-library ${lifetimes_c_library}
")
