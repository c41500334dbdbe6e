#include "lifetimes.hpp"

#include <csignal>
#include <cstdint>
#include <iostream>

// Constant initialization: static initialization, done before any dynamic
// initialization, the constructors below included ([basic.start.static]).
std::int32_t A::count = 0;

void printCount() {
    // No std::endl ([ostream.manip]): where standard output is fully
    // buffered, this line leaves with the next flushed one (README.md, "Why
    // line 9 travels with line 10").
    std::cout << "Es gibt jetzt " << A::count << " A-Objekte\n";
}

namespace {

// Ignored, SIGPIPE and SIGXFSZ let a failed write just fail, so that no
// destructor is skipped (docs/standard.md, "When standard output fails"). Defined
// above the A objects, these are initialized before them
// ([basic.start.dynamic]).
#ifdef SIGPIPE
const bool sigpipeIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
#endif
#ifdef SIGXFSZ
const bool sigxfszIgnored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
#endif

// Static storage duration ([basic.stc.static]). Initialized in the order of
// their definitions, before main's first statement on every mainstream
// implementation and in any case before sixth's constructor uses A::count
// ([basic.start.dynamic]); destroyed after main returns, in the reverse order
// ([basic.start.term]). <iostream> acts as if it defined an ios_base::Init
// object, read as where it is included: above them, so their streams are
// set up before them, and are never destroyed ([iostream.objects.overview]).
// The unnamed namespace only keeps their names to this file.
A first;
A second;
A third;
A fourth;
A fifth;

}  // namespace

int main() {
    // Automatic storage duration ([basic.stc.auto]): destroyed in the reverse
    // order of their construction as the return leaves main's body ([stmt.dcl];
    // before C++23, [stmt.jump]); returning from main then calls std::exit
    // ([basic.start.main]).
    A sixth;
    A seventh;
    A eighth;
    printCount();
    return 0;
}

// Output:
// ctor of 1
// ctor of 2
// ctor of 3
// ctor of 4
// ctor of 5
// ctor of 6
// ctor of 7
// ctor of 8
// Es gibt jetzt 8 A-Objekte
// dtor of 8
// dtor of 7
// dtor of 6
// dtor of 5
// dtor of 4
// dtor of 3
// dtor of 2
// dtor of 1
