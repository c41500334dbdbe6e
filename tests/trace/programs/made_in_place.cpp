// Objects that the library makes in storage the program gives it, each by
// a placement new-expression: an allocator's construct, std::construct_at
// and an uninitialized algorithm.
#include <memory>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() {
    std::allocator<A> allocator;
    A* const allocated = allocator.allocate(1);
    std::allocator_traits<std::allocator<A>>::construct(allocator, allocated);
    std::allocator_traits<std::allocator<A>>::destroy(allocator, allocated);
    allocator.deallocate(allocated, 1);
    alignas(A) unsigned char buffer[sizeof(A)];
    A* const placed = reinterpret_cast<A*>(buffer);
    std::uninitialized_default_construct_n(placed, 1);
    std::destroy_n(placed, 1);
}
