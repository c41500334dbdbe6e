// The smallest program that uses std::cout: whatever it allocates on the heap
// is the library's own, which lifetimes may allocate too and nothing more.
#include <iostream>

int main() { std::cout << "x" << std::endl; }
