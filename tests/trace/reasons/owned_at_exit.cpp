// Objects that a std::unique_ptr still owns when std::exit ends the run:
// an automatic one, which std::exit leaves alone, and a thread_local one,
// which it destroys first.
#include "lifetimes.hpp"

#include <cstdlib>
#include <memory>

std::int32_t A::count = 0;

thread_local std::unique_ptr<A> perThread;

int main() {
    auto owned = std::make_unique<A>();
    perThread.reset(new A);
    std::exit(0);
}
