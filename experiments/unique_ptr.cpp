// A std::unique_ptr deletes the object it owns when it is destroyed itself,
// so an object made with new lives as long as its owner; moving the pointer
// hands the object to another owner. std::make_unique is C++14's.
#include "lifetimes.hpp"

#include <memory>

std::int32_t A::count = 0;

// Makes an A of its own, which it keeps, and hands back the one it is given.
std::unique_ptr<A> handBack(std::unique_ptr<A> given) {
    std::unique_ptr<A> own = std::make_unique<A>();  // ctor of 2
    return given;
}  // dtor of 2: own goes, and deletes its object; given's object goes back to the caller

int main() {
    std::unique_ptr<A> kept = handBack(std::make_unique<A>());  // ctor of 1, then handBack's
    A last;                                                     // ctor of 2
}  // dtor of 2: last; dtor of 1: kept's object

// Output:
// ctor of 1
// ctor of 2
// dtor of 2
// ctor of 2
// dtor of 2
// dtor of 1
