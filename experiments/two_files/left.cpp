#include "lifetimes.hpp"
#include "numbers.hpp"

A left;
const std::int32_t leftNumber = A::count;  // after left, as this file's order says
