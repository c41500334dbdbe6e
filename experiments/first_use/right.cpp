#include "lifetimes.hpp"
#include "numbers.hpp"

A right;
const std::int32_t rightNumber = A::count;
// The call constructs left.cpp's object if nothing has yet: never a 0.
const std::int32_t leftNumberAsRightSawIt = leftNumber();
