// A std::unique_ptr deletes the object it owns when it is destroyed itself,
// so the object made with new lives as long as its owner; moving the pointer
// hands the object to another owner. std::make_unique is C++14's.
#include "lifetimes.hpp"

#include <memory>
#include <utility>

std::int32_t A::count = 0;

int main() {
    std::unique_ptr<A> kept;
    {
        std::unique_ptr<A> owner = std::make_unique<A>();  // ctor of 1
        std::unique_ptr<A> other = std::make_unique<A>();  // ctor of 2
        kept = std::move(owner);                           // kept owns the first now
    }        // dtor of 2: other's object; owner owns nothing any more
    A last;  // ctor of 2
}  // dtor of 2: last; dtor of 1: kept's object

// Output:
// ctor of 1
// ctor of 2
// dtor of 2
// ctor of 2
// dtor of 2
// dtor of 1
