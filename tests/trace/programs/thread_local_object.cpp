// A thread_local A, used in a thread of its own and then in main: each thread
// has its own object, made on its first use and destroyed when its thread ends.
#include <thread>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

thread_local A perThread;

void use() { static_cast<void>(&perThread); }

int main() {
    std::thread worker(use);
    worker.join();  // the worker's object is destroyed before main's is made
    use();
}
