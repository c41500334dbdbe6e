// An A that a thread_local std::unique_ptr owns in a thread of its own:
// the thread's end destroys the owner, and the owner the A.
#include <iostream>
#include <memory>
#include <thread>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

void work() {
    thread_local std::unique_ptr<A> owner(new A);
    std::cout << "working\n";
}

int main() {
    std::thread worker(work);
    worker.join();
}
