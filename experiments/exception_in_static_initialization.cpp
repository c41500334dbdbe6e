// An exception thrown while a namespace-scope object is initialized has no
// handler to go to: std::terminate is called, which calls std::abort, and no
// destructor runs.
#include "lifetimes.hpp"

#include <stdexcept>

std::int32_t A::count = 0;

struct Throwing {
    Throwing() { throw std::runtime_error("thrown before main"); }
};

A first;          // ctor of 1
Throwing second;  // std::terminate: first is never destroyed
A third;          // never constructed

int main() { std::cout << "main never starts\n"; }  // and the process ends by SIGABRT

// Output:
// ctor of 1
