// A program on A that ends as its first argument says, each way natively
// distinct; tools/trace must report each as it happened. Its other
// arguments it writes back, one to a line, to show they arrived word for word.
#include "lifetimes.hpp"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>

std::int32_t A::count = 0;

A first;

// Any real-time signal will do; one above SIGRTMIN shows that the tracer
// names it by its offset, as SIGRTMIN+5.
constexpr int realtimeOffset = 5;

int main(int argc, char** argv) {
    A local;
    for (int index = 2; index < argc; ++index) {
        std::cout << argv[index] << '\n';
    }
    const char* how = argc > 1 ? argv[1] : "return";
    if (std::strcmp(how, "sigint") == 0) {
        (void)std::raise(SIGINT);
    } else if (std::strcmp(how, "sigtrap") == 0) {
        (void)std::raise(SIGTRAP);
    } else if (std::strcmp(how, "realtime") == 0) {
        (void)std::raise(SIGRTMIN + realtimeOffset);
    } else if (std::strcmp(how, "exec") == 0) {
        std::cout.flush();
        execl("/bin/echo", "echo", "echoed", static_cast<char*>(nullptr));
    } else if (std::strcmp(how, "wait") == 0) {
        // Tells whoever opened the FIFO argv[2] that it runs, then waits
        // until it is ended from outside.
        if (std::FILE* ready = std::fopen(argv[2], "w")) {
            (void)std::fclose(ready);
        }
        for (;;) {
            pause();
        }
    }
    return 0;
}
