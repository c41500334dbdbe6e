// A static object inside a function whose initialization throws is not
// initialized: the exception goes to the caller, and the next call tries again.
#include "lifetimes.hpp"

#include <stdexcept>

std::int32_t A::count = 0;

int tries = 0;

struct Fragile {
    A counted;  // constructed first, and destroyed again if the body throws
    Fragile() {
        if (++tries == 1) {
            throw std::runtime_error("the first try throws");
        }
    }
};

Fragile& local() {
    static Fragile object;  // initialized by the first call that completes
    return object;
}

A first;  // ctor of 1, before main

int main() {
    try {
        local();  // ctor of 2, then dtor of 2: counted is destroyed as the exception leaves
    } catch (const std::exception& caught) {
        std::cout << "caught: " << caught.what() << '\n';
    }
    local();  // ctor of 2 again: the initialization is tried again, and completes
    local();  // nothing: it is initialized now
}  // dtor of 2: the local static, constructed after first; dtor of 1: first

// Output:
// ctor of 1
// ctor of 2
// dtor of 2
// caught: the first try throws
// ctor of 2
// dtor of 2
// dtor of 1
