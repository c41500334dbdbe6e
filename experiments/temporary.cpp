// A temporary lives until the end of the full-expression that creates it,
// unless a reference bound to it keeps it alive.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() {
    A first;                  // ctor of 1
    A{};                      // ctor of 2, and at the semicolon dtor of 2
    const A& kept = A{};      // ctor of 2: bound to kept, it lives as long as kept
    static_cast<void>(kept);  // kept is there for its lifetime alone: no warning, please
}  // dtor of 2: the temporary bound to kept; dtor of 1: first

// Output:
// ctor of 1
// ctor of 2
// dtor of 2
// ctor of 2
// dtor of 2
// dtor of 1
