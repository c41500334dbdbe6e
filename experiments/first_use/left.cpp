#include "lifetimes.hpp"
#include "numbers.hpp"

std::int32_t leftNumber() {
    static A left;  // constructed by the first call, from whichever file
    static const std::int32_t number = A::count;
    return number;
}
