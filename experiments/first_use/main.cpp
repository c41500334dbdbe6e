// The remedy for two_files: construct on first use. Built twice, with the
// files linked in either order, and the same output both times.
#include "lifetimes.hpp"
#include "numbers.hpp"

std::int32_t A::count = 0;

int main() {
    std::cout << "left.cpp's A is number " << leftNumber() << ", right.cpp's number " << rightNumber
              << ", and right.cpp saw left.cpp's as " << leftNumberAsRightSawIt << '\n';
}
