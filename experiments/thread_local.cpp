// A thread_local object is one object for each thread: made, here, when its
// thread first uses it, and destroyed when that thread ends; the main
// thread's, when the program exits, before the static objects. A::count is a
// plain std::int32_t, so each thread is joined before the next makes or destroys an A.
#include "lifetimes.hpp"

#include <thread>

std::int32_t A::count = 0;

thread_local A perThread;

void use() { static_cast<void>(&perThread); }

A first;  // ctor of 1

int main() {
    std::thread(use).join();    // ctor of 2: this thread's perThread; dtor of 2 as it ends
    std::thread([] {}).join();  // nothing: this thread never uses perThread
    use();                      // ctor of 2: the main thread's perThread
}  // after main: dtor of 2: the main thread's perThread, then dtor of 1: first

// Output:
// ctor of 1
// ctor of 2
// dtor of 2
// ctor of 2
// dtor of 2
// dtor of 1
