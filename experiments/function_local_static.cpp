// A static A inside a function, whose initialization is dynamic, is
// constructed when control first passes its definition, and destroyed after
// main among the other static objects.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

A& local() {
    static A object;  // constructed on the first call only
    return object;
}

A first;  // ctor of 1, before main

int main() {
    A second;  // ctor of 2
    local();   // ctor of 3: the function-local static
    local();   // nothing: it exists already
}  // dtor of 3: second, while first and the local static are alive
   // dtor of 2: the local static, the later constructed of the two
   // dtor of 1: first

// Output:
// ctor of 1
// ctor of 2
// ctor of 3
// dtor of 3
// dtor of 2
// dtor of 1
