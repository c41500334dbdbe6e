// An A that is the member of a union, at namespace scope and in a block: the
// union's constructor makes it, and its destructor, as any union's, leaves it
// alone, so it is never destroyed although the run ends normally.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

union Slot {
    A first;
    Slot() : first() {}
    ~Slot() {}
};

Slot global;

int main() {
    Slot slot;  // its member outlives the block too
}
