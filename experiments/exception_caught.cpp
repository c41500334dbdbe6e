// An exception caught in main: on its way to the handler it destroys every
// automatic object of the blocks it leaves, the last constructed first.
#include "lifetimes.hpp"

#include <stdexcept>

std::int32_t A::count = 0;

void work() {
    A inner;  // ctor of 3
    throw std::runtime_error("thrown in work");
}

int main() {
    A outer;  // ctor of 1
    try {
        A local;  // ctor of 2
        work();
    } catch (const std::exception& caught) {  // inner and local are gone by now
        std::cout << "caught: " << caught.what() << '\n';
    }
}  // dtor of 1: outer

// Output:
// ctor of 1
// ctor of 2
// ctor of 3
// dtor of 3
// dtor of 2
// caught: thrown in work
// dtor of 1
