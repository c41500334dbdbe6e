// What brings each construction and destruction about: a declaration, new,
// the library, a temporary, a throw; the end of a scope, a return, a goto
// back past a declaration and one forward out of blocks, an exception on its
// way out, delete, the library, a thread's end and std::exit; and a
// temporary in a return statement's expression, which ends with its
// full-expression.
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

A first;
thread_local A perThread;

int returns(int early) {
    A local;
    if (early > 0) {
        return early;
    }
    return 0;
}

int used(const A&) { return 0; }

int passes() {
    A passed;
    return used(A());  // the temporary ends with its full-expression, passed by the return
}

void loops() {
    int i = 0;
again:
    A each;
    if (++i >= 2) {
    } else
        goto again;
}  // the last pass ends here

void leaves() {
    {
        A outer;
        {
            A inner;
            goto out;  // forward, out of both blocks
        }
    }
out:;
}

void throws() {
    A unwound;
    throw 1;
}

int main() {
    returns(1);
    loops();
    try {
        throws();
    } catch (int) {
    }
    std::optional<A> maybe;
    maybe.emplace();
    maybe.reset();
    A* p = new A;
    delete p;
    {
        A inBlock;  // destroyed at the closing brace, on a line of its own
    }
    static_cast<void>(A());
    try {
        throw A();
    } catch (const A&) {
    }
    std::thread([] { static_cast<void>(&perThread); }).join();
    A left;
    auto owner = std::make_unique<A>();  // never destroyed: std::exit leaves main's objects
    passes();
    leaves();
    std::exit(0);
}
