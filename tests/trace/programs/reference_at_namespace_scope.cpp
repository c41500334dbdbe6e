// A temporary bound to a reference at namespace scope lives as long as the
// reference: it is static, destroyed after main.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

const A& forever = A{};

int main() { A inMain; }
