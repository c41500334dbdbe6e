#include "lifetimes.hpp"

#include <csignal>
#include <cstdint>
#include <iostream>

// Initialized with a constant, the counter is constant-initialized: static
// initialization, which strongly happens before any dynamic initialization,
// the constructors of the objects below included. Zero-initialization would
// start it at 0 too; the initializer shows the value all of them rely on.
std::int32_t A::count = 0;

void printCount() {
    // The newline belongs to the text, so this line is not flushed on its own:
    // it reaches a file or a pipe together with the next flushed line.
    std::cout << "Es gibt jetzt " << A::count << " A-Objekte\n";
}

namespace {

// Two signals would end the process at a failed write, and no destructor after
// that write would run: SIGPIPE when a pipe's reader has gone, SIGXFSZ when a
// file-size limit is reached. Ignored, the write just fails (EPIPE, EFBIG).
// Within one file, namespace-scope objects are initialized in the order of
// their definitions, so these run before the first A below is constructed.
#ifdef SIGPIPE
const bool sigpipeIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
#endif
#ifdef SIGXFSZ
const bool sigxfszIgnored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
#endif

// Five A objects with static storage duration. Their dynamic initialization
// follows the order of their definitions; whether it comes before main's first
// statement or is deferred is implementation-defined, and every mainstream
// implementation does it before main. Even deferred, it comes before sixth's
// constructor uses A::count, defined in this file. They are destroyed after
// main returns, in the reverse order. The header's <iostream> acts as if it
// defined an std::ios_base::Init object above them (libstdc++ 11 and 12 do
// define one; libc++ sets up the streams in its library), so the standard
// streams are set up before the first of them, and the streams are never
// destroyed, so they still work in the last destructor. (The unnamed namespace only keeps their names
// to this file.)
A first;
A second;
A third;
A fourth;
A fifth;

}  // namespace

int main() {
    // Automatic storage duration: destroyed in the reverse order of their
    // construction when the return leaves main's body, before it calls
    // std::exit, which destroys the five objects above.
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
