// The only A is made with new and never deleted: the program has no
// destructor of A to stop in.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() { new A; }
