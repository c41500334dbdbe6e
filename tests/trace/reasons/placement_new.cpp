// Objects that a placement new makes in storage the program gives it: a
// union's member, a member made again in its place, one in a static union,
// and objects in buffers of bytes on the stack and on the heap.
#include "lifetimes.hpp"

#include <memory>
#include <new>

std::int32_t A::count = 0;

union Slot {
    int none;
    A first;
    Slot() : none(0) {}
    ~Slot() {}
};

struct Box {
    A inside;
};

Slot shared;

int main() {
    Slot slot;
    new (&slot.first) A;
    slot.first.~A();
    Box box;
    box.inside.~A();
    new (&box.inside) A;
    new (&shared.first) A;
    shared.first.~A();
    alignas(A) unsigned char buffer[sizeof(A)];
    A* placed = new (buffer) A;
    placed->~A();
    auto heap = std::make_unique<unsigned char[]>(sizeof(A));
    A* onHeap = new (heap.get()) A;
    onHeap->~A();
}
