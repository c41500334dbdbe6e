// Statements of the program's own that an ending runs: a destructor that
// unwinding runs calls another object's destructor, and a function that
// std::atexit registered deletes; each is the program's statement, not the
// unwinding's or std::exit's. A written call of a std::optional's
// destructor destroys its value.
#include <cstdlib>
#include <new>
#include <optional>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

A* held = nullptr;

void cleanUp() { delete held; }

struct Renews {
    A& target;
    ~Renews() {
        target.~A();
        new (&target) A;
    }
};

int main() {
    held = new A;
    std::atexit(cleanUp);
    A outer;
    try {
        Renews renews{outer};
        throw 1;
    } catch (int) {
    }
    std::optional<A> maybe(std::in_place);
    maybe.~optional();
    new (&maybe) std::optional<A>();
}
