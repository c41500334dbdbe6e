// Objects made in storage the program gives: by an allocator's construct,
// which makes one with a placement new-expression, in a buffer on the
// stack; a member destroyed by a written call of its whole's destructor;
// a variable's object made again in its storage, which ends the old one's
// lifetime with no destructor; and the temporaries of a constructor's
// default argument, for elements of an array that have initializers of
// their own.
#include <memory>
#include <new>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Box {
    A inside;
};

struct Takes {
    explicit Takes(const A& = A{}) {}
};

int main() {
    alignas(A) unsigned char buffer[sizeof(A)];
    std::allocator<A> allocator;
    A* made = reinterpret_cast<A*>(buffer);
    std::allocator_traits<std::allocator<A>>::construct(allocator, made);
    made->~A();
    alignas(Box) unsigned char room[sizeof(Box)];
    Box* box = new (room) Box;
    box->~Box();
    A reused;
    std::allocator_traits<std::allocator<A>>::construct(allocator, &reused);
    Takes both[2] = {Takes(), Takes()};
}
