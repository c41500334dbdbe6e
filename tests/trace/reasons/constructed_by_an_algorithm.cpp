// An A that std::uninitialized_default_construct_n makes in a buffer of the
// program's, as a placement new-expression would, and std::destroy_n ends.
#include <memory>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() {
    alignas(A) unsigned char buffer[sizeof(A)];
    A* const placed = reinterpret_cast<A*>(buffer);
    std::uninitialized_default_construct_n(placed, 1);
    std::destroy_n(placed, 1);
}
