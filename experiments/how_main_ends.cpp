// How main ends decides which destructors run and which lines reach the
// output. The ending is the one argument: return (the default), exit,
// quick_exit, abort or throw; anything else ends it as return does.
#include "lifetimes.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

std::int32_t A::count = 0;

void printCount() { std::cout << "Es gibt jetzt " << A::count << " A-Objekte\n"; }

A first;  // static storage duration

int main(int argc, char* argv[]) {
    const std::string ending = argc > 1 ? argv[1] : "return";
    A second;      // automatic storage duration
    printCount();  // waits in the buffer on a file, leaves at once on a terminal

    if (ending == "exit") {
        std::exit(0);  // destroys first, but never second
    }
    if (ending == "quick_exit") {
        std::quick_exit(0);  // destroys neither
    }
    if (ending == "abort") {
        std::abort();  // destroys neither, and ends by a signal
    }
    if (ending == "throw") {
        throw std::runtime_error("nobody catches this");  // std::terminate
    }
    return 0;  // destroys second on leaving main, then first
}
