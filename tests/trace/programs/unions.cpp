// An A kept inside a union: std::optional's, std::variant's, and the
// program's own.
#include <new>
#include <optional>
#include <variant>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

union Slot {
    int none;
    A first;
    A second;
    Slot() : none(0) {}
    ~Slot() {}
};

int main() {
    std::optional<A> maybe;
    maybe.emplace();
    maybe.reset();
    std::variant<int, A> choice;
    choice.emplace<A>();
    Slot slot;
    new (&slot.first) A;
    slot.first.~A();
}
