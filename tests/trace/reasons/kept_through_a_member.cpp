// A temporary kept alive by a reference bound to its member: the whole
// temporary lives as long as the reference. The other member's initializer
// is code that clang++ puts on that member's line.
#include "lifetimes.hpp"

#include <vector>

std::int32_t A::count = 0;

struct Wrap {
    A a;
    std::vector<int> items{1, 2};
};

int main() {
    const A& kept = Wrap{}.a;
    std::cout << "body" << std::endl;
    static_cast<void>(kept);
}
