// A's named by structured bindings: the members of the variable that the
// declaration makes, of a temporary that it keeps, and the element of a
// tuple that it makes; and names for the members of a variable that has one.
#include <tuple>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Pair {
    A left;
    A right;
};

Pair make() { return {}; }

int main() {
    auto [l, r] = make();
    Pair p;
    auto& [x, y] = p;
    const auto& [t, u] = Pair{};
    auto [first, count] = std::tuple<A, int>{};
    static_cast<void>(x), static_cast<void>(y), static_cast<void>(count);
}
