// Two coroutines that stand suspended with an A in their block: the first
// one's state is destroyed by its handle's destroy, which destroys the A;
// the second one's never is, so its A is never destroyed.
#include <coroutine>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Task {
    struct promise_type {
        Task get_return_object() {
            return Task{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

Task waiting() {
    A held;
    co_await std::suspend_always{};
}

Task forgotten() {
    A left;
    co_await std::suspend_always{};
}

int main() {
    Task stopped = waiting();
    stopped.handle.destroy();
    forgotten();
}
