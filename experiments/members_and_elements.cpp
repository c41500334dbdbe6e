// The members of a class are constructed in the order of their declarations,
// the elements of an array in the order of their indices, and each is
// destroyed in the reverse order.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Pair {
    A left;   // constructed first
    A right;  // constructed second
};

int main() {
    Pair pair;  // ctor of 1: pair.left; ctor of 2: pair.right
    A row[3];   // ctor of 3, 4, 5: row[0], row[1], row[2]
}  // dtor of 5, 4, 3: row[2], row[1], row[0]; dtor of 2: pair.right; dtor of 1: pair.left

// Output:
// ctor of 1
// ctor of 2
// ctor of 3
// ctor of 4
// ctor of 5
// dtor of 5
// dtor of 4
// dtor of 3
// dtor of 2
// dtor of 1
