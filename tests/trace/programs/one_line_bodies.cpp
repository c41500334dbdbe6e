// Functions whose bodies are on one line: the line goes on past the statement
// that made each object, to the destructions at its end, and the objects that
// variables hold are named after them all the same.
#include <memory>
#include <vector>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

// Each body stays on its line:
// clang-format off
void elements() { std::vector<A> v(2); }

void owned() { auto p = std::make_unique<A>(); }

int main() { elements(); owned(); A* q = new A; delete q; }
// clang-format on
