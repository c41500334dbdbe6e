// Where an object is declared, and what it is named, where the compilers'
// debugging information differs: a static data member defined out of its
// class, an object that a default member initializer makes with new, and a
// static of a lambda that initializes a variable at namespace scope.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

namespace outer {
struct Single {
    static A member;
};
A Single::member;  // member's definition
}  // namespace outer

template <typename T>
struct Holder {
    static A outOfLine;
};
template <typename T>
A Holder<T>::outOfLine;  // outOfLine's definition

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
    static_cast<void>(&Holder<int>::outOfLine);
    Owner owner;
}
