// An A kept as a part of the library's types: a std::tuple's elements, a
// std::pair's member, the value of a std::optional that is itself the value
// of one, the same inside a std::vector's elements, and an object that
// std::make_shared keeps beside its count.
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

int main() {
    std::tuple<int, A, A> triple;
    std::pair<A, int> pair;
    std::optional<std::optional<A>> outer;
    outer.emplace();
    outer->emplace();
    std::vector<std::optional<A>> slots(2);
    slots[1].emplace();
    std::vector<std::pair<int, A>> pairs(2);
    pairs.pop_back();
    auto shared = std::make_shared<A>();
    auto alias = shared;
    shared.reset();
}
