// Objects that the library's code constructs: by std::make_unique, at
// namespace scope and in main, and in a std::vector's buffer.
#include <memory>
#include <vector>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

std::unique_ptr<A> forever = std::make_unique<A>();  // destroyed by exit

int main() {
    auto owned = std::make_unique<A>();
    std::vector<A> v(2);
}
