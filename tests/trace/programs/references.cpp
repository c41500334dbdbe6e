// Temporaries and the references to them: one a reference keeps alive, one
// a function's returned reference leaves dangling, one an aggregate's
// reference member keeps where braces initialize it, and one a reference
// bound to its member keeps, whose other member's initializer clang++ puts
// on that member's line; a temporary kept through its second member, whose
// first member lives as long, and the array that an initializer list keeps.
#include <initializer_list>
#include <vector>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Holder {
    const A& r;
};

struct Wrap {
    A a;
    std::vector<int> items{1, 2};
};

struct Pair {
    A first;
    A second;
};

const A& pass(const A& a) { return a; }

void f() {
    const A& kept = A();
    const A& dangling = pass(A());
    std::cout << "end of f" << std::endl;
    static_cast<void>(kept);
    static_cast<void>(dangling);
}

int main() {
    f();
    Holder braced{A{}};
    std::cout << "held" << std::endl;
    static_cast<void>(braced);
    const A& inner = Wrap{}.a;
    std::cout << "kept" << std::endl;
    static_cast<void>(inner);
    A&& other = Pair{}.second;
    std::cout << "paired" << std::endl;
    static_cast<void>(other);
    std::initializer_list<A> listed = {A(), A()};
    std::cout << "listed" << std::endl;
    static_cast<void>(listed);
}
