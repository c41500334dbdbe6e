// Two source files, each with a namespace-scope A: which file's objects are
// initialized first is not specified. Built twice, with the files linked in
// either order; this toolchain follows the link order.
#include "lifetimes.hpp"
#include "numbers.hpp"

// Both files' objects use the counter safely in any order: a constant
// initializes it, and constant initialization comes before every dynamic
// initialization. From C++20, constinit has the compiler check that.
#ifdef __cpp_constinit
constinit
#endif
    std::int32_t A::count = 0;

int main() {
    std::cout << "left.cpp's A is number " << leftNumber << ", right.cpp's number " << rightNumber
              << ", and right.cpp saw left.cpp's as " << leftNumberAsRightSawIt << '\n';
}
