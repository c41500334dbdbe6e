// Temporaries of aggregates, whose members no constructor of the aggregate
// makes, so that only its destructor shows them as its members; and a range
// initializer's temporary argument, built as C++23: where the compiler keeps
// the range's temporaries alive for the whole loop (clang++ 19 does, g++ 12
// does not yet), the body's lines come before its destruction.
#include "lifetimes.hpp"

#include <vector>

std::int32_t A::count = 0;

struct Box {
    A inside;
    const A& get() const { return inside; }
};

struct Row {
    int n = 0;
    A items[2];
    auto& get() { return items; }
};

void take(Box box) { static_cast<void>(box); }

Box makeBox() { return {}; }

std::vector<int> numbers(const A&) { return {1}; }

int main() {
    const A& dangling = Box{}.get();
    std::cout << "after get" << std::endl;
    take(makeBox());
    for (int n : numbers(A{})) {
        std::cout << "body " << n << std::endl;
    }
    for (const A& a : Row{}.get()) {
        std::cout << "row" << std::endl;
        static_cast<void>(a);
    }
    static_cast<void>(dangling);
}
