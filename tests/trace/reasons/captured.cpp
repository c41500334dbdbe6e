// The As that a lambda's init-captures hold, made as the lambda-expression is
// evaluated.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() {
    auto both = [first = A{}, second = A{}] { static_cast<void>(first); };
    static_cast<void>(both);
}
