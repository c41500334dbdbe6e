// Arrays, whose elements g++ destroys in a loop of its own that has the
// array's line: control stands at the closing brace of the block that
// declares the array, or, for a static array at exit, in no frame of the
// program's own.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

A globals[2];

void once() { static A locals[2]; }

int main() {
    once();
    {
        A inner[2];
        std::cout << "in the block" << std::endl;
    }  // inner's elements are destroyed here
    A plain[2];
}  // and plain's here
