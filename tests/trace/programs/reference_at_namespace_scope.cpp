// A temporary bound to a reference at namespace scope lives as long as the
// reference: it is static, destroyed after main; so is one bound through its
// member, with its other member.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Pair {
    A first;
    A second;
};

const A& forever = A{};
A&& paired = Pair{}.second;

int main() { A inMain; }
