// An A made again by a placement new in the place of a variable's, after
// the program destroyed the first: it is destroyed in that variable's turn,
// after b, which was made before it.
#include <new>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() {
    A a;
    A b;
    a.~A();
    new (&a) A;
}
