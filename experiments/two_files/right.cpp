#include "lifetimes.hpp"
#include "numbers.hpp"

A right;
const std::int32_t rightNumber = A::count;
// Reads the other file's variable: where that file comes second, it is not
// initialized yet and here holds the 0 of its zero-initialization.
const std::int32_t leftNumberAsRightSawIt = leftNumber;
