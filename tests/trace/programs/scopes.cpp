// A static in a lambda, the frames of a recursive function, objects made with
// new (one never deleted), a temporary kept by a reference, and a lambda's
// capture, which ends with the closure at the end of its block.
#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Box {
    A inside;
};

void depth(int frames) {
    A each;
    if (frames > 1) {
        depth(frames - 1);
    }
}

int main() {
    auto lambda = [] { static A inLambda; };
    lambda();
    depth(3);
    Box* box = new Box;
    delete box;
    A* p = new A;
    delete p;
    new A;  // never deleted
    const A& kept = A{};
    static_cast<void>(kept);
    {
        auto captures = [held = A{}] { return &held; };
        static_cast<void>(captures);
    }  // captures ends
}
