// Pointers and references left dangling, and references that end with what
// they refer to. An object made later at an address where one was destroyed
// is not named after a pointer or a reference that the program never gave
// it: malloc gives each new object here the block just freed. A reference
// declared after the object it refers to, in its block, or a handler's
// exception declaration, ends with it and leaves nothing dangling; one
// whose object the library destroys before that, and a reference parameter
// whose object the function deletes, do dangle.
#include <optional>
#include <vector>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Box {
    A inside;
};

struct View {
    const A& seen;
};

void kill(const A& doomed, A* p) {
    delete p;
    static_cast<void>(doomed);
}

void pointers() {
    A* first = new A;
    delete first;
    A* second = new A;
    delete second;
    Box* box = new Box;
    delete box;
    A* third = new A;
    delete third;
}

void references() {
    A* held = new A;
    View view{*held};
    const A& alias = *held;
    delete held;
    A* fresh = new A;
    delete fresh;
    std::vector<A> v(1);
    static_cast<void>(view);
    static_cast<void>(alias);
}

void aliases() {
    A outside;
    const A& alias = outside;
    auto byRef = [&outside] { return &outside; };
    static_cast<void>(alias);
    static_cast<void>(byRef);
    std::optional<A> maybe;
    maybe.emplace();
    const A& value = *maybe;
    maybe.reset();
    static_cast<void>(value);
}

int main() {
    pointers();
    references();
    aliases();
    A* doomed = new A;
    kill(*doomed, doomed);
    try {
        throw A();
    } catch (const A& e) {
        static_cast<void>(e);
    }
}
