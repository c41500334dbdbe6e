// A range-for over what a member function of an aggregate temporary returns:
// before C++23 no reference keeps the temporary, which ends with the range's
// full-expression, before the loop's body runs.
#include <iostream>
#include <vector>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Box {
    A inside;
    std::vector<int> numbers() const { return {1, 2}; }
};

int main() {
    for (int n : Box{}.numbers()) {
        std::cout << "number " << n << '\n';
    }
}
