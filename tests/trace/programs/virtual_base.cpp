// A virtual base, which the complete object's constructor makes before the
// other bases: its place in the object is the complete object's to say, read
// through the virtual table pointers, which are not set while it is made.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Shared : A {
    A inShared;
};

struct Left : virtual Shared {};

struct Right : virtual Shared {
    A inRight;
};

struct Both : Left, Right {
    A inBoth;
};

int main() {
    Both both;
    std::cout << "made" << std::endl;
}  // both is destroyed here
