// What variables of inner blocks hold: clang++ ends a block's scope in its
// debugging information where the code of its closing brace begins, before
// the destructors that code runs.
#include <memory>
#include <vector>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Holder {
    A* held = new A;
    ~Holder() { delete held; }
};

int main() {
    {
        std::vector<A> row(2);  // a block on lines of its own
    }
    {
        std::unique_ptr<A> owned(new A);  // here too
    }
    {
        Holder holder;  // and here
    }
}
