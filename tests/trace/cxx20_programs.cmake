# What C++20 gives that some of the trace's programs need, probed once for
# each project of programs that includes this file:
# - LIFETIMES_PAREN_AGGREGATES, aggregates initialized by parentheses, which
#   g++ has from 10 and clang++ from 16. The probe's aggregate holds a
#   reference member, the case that a program whose temporary such a member
#   leaves dangling needs.
# - LIFETIMES_COROUTINES, coroutines without an option of the compiler's own
#   (g++ 11 asks for -fcoroutines).
#
# lifetimes_add_cxx20_program(<target> <source> <probe>): the program on A in
#   <source>, built in C++20 where <probe> found what it needs, and left out
#   where it did not.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS ${CMAKE_CXX20_STANDARD_COMPILE_OPTION})
check_cxx_source_compiles("struct H { int n; const int& r; }; int main() { H h(1, 2); return h.n - 1; }"
    LIFETIMES_PAREN_AGGREGATES)
check_cxx_source_compiles("
#include <coroutine>
struct Task {
    struct promise_type {
        Task get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
};
Task run() { co_return; }
int main() { run(); }" LIFETIMES_COROUTINES)
unset(CMAKE_REQUIRED_FLAGS)

function(lifetimes_add_cxx20_program target source probe)
    if(${probe})
        add_executable(${target} ${source})
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../src)
        set_target_properties(${target} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
    endif()
endfunction()
