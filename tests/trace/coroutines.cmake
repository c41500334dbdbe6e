# C++20's coroutines, where the compiler has them without an option of its
# own (g++ 11 asks for -fcoroutines), probed once for the trace's projects
# of programs that include this file.
#
# lifetimes_add_coroutine_program(<target> <source>): the program on A in
#   <source>, built in C++20 where the compiler has them, and left out where
#   it has not.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS ${CMAKE_CXX20_STANDARD_COMPILE_OPTION})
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

function(lifetimes_add_coroutine_program target source)
    if(LIFETIMES_COROUTINES)
        add_executable(${target} ${source})
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../src)
        set_target_properties(${target} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
    endif()
endfunction()
