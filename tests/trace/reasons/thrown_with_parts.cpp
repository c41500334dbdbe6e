// An exception object with an A as its base and another as its member: the
// throw makes both, and the runtime destroys both with it.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Thrown : A {
    A part;
};

int main() {
    try {
        throw Thrown{};
    } catch (const Thrown&) {
    }
}
