// Scopes that end with no closing brace of their own: a goto back past the
// declaration, behind a condition on its line, and the variable of a for
// statement's init-statement, which goes as the loop ends on its condition.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() {
    int round = 0;
again:
    A each;
    if (++round < 2) goto again;
    for (A counter; round < 3; ++round) std::cout << "round\n";
}
