// A program that never ends of itself: it waits for a signal that never
// comes. The harness's own tests run it to see a run's deadline kill it.
#include <unistd.h>

int main() {
    for (;;) {
        ::pause();
    }
}
