# C++20's aggregates initialized by parentheses, which g++ has from 10 and
# clang++ from 16, probed once for the trace's projects of programs that
# include this file. The probe's aggregate holds a reference member, the
# case that a program whose temporary such a member leaves dangling needs.
#
# lifetimes_add_paren_aggregate_program(<target> <source>): the program on A
#   in <source>, built in C++20 where the compiler has them, and left out
#   where it has not.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS ${CMAKE_CXX20_STANDARD_COMPILE_OPTION})
check_cxx_source_compiles("struct H { int n; const int& r; }; int main() { H h(1, 2); return h.n - 1; }"
    LIFETIMES_PAREN_AGGREGATES)
unset(CMAKE_REQUIRED_FLAGS)

function(lifetimes_add_paren_aggregate_program target source)
    if(LIFETIMES_PAREN_AGGREGATES)
        add_executable(${target} ${source})
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../src)
        set_target_properties(${target} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
    endif()
endfunction()
