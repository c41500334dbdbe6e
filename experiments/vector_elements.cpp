// A std::vector constructs its elements and destroys them with itself; in
// which order it destroys them, the standard leaves to the library.
#include "lifetimes.hpp"

#include <vector>

std::int32_t A::count = 0;

int main() {
    std::vector<A> v(3);  // ctor of 1, 2, 3
}  // dtor of 3, 2, 1: libstdc++ destroys v[0] first, libc++ v[2]

// Output:
// ctor of 1
// ctor of 2
// ctor of 3
// dtor of 3
// dtor of 2
// dtor of 1
