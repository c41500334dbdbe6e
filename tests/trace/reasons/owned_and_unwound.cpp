// A part of a heap object whose owner an exception destroys, and the
// elements of a std::tuple, which come in the order of the library's layout.
#include "lifetimes.hpp"

#include <memory>
#include <tuple>

std::int32_t A::count = 0;

struct Box {
    A inside;
};

int main() {
    try {
        auto owner = std::make_unique<Box>();
        throw 1;
    } catch (int) {
    }
    std::tuple<A, A> pair_of_two;
}
