// Where an object is declared, and what it is named, where the compilers'
// debugging information differs: a static data member defined out of its
// class (not a class template's, whose initialization is unordered and may
// come before std::cout's with libstdc++), an object that a default member
// initializer makes with new, and a static of a lambda that initializes a
// variable at namespace scope.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

namespace outer {
struct Single {
    static A member;
};
A Single::member;  // member's definition
}  // namespace outer

int first = [] {
    static A inInit;
    return 0;
}();

struct Owner {
    A plain{};
    A* owned = new A;
    ~Owner() { delete owned; }
};

int main() {
    Owner owner;
    static_cast<void>(first);
}
