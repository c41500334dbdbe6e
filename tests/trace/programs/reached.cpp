// Objects that a name reaches through more than one step: an element of a
// std::array, a member of what a std::unique_ptr owns, the nodes of a list
// made with new, and a static in a lambda in a member function.
#include <array>
#include <memory>

#include "lifetimes.hpp"

std::int32_t A::count = 0;

struct Box {
    A inside;
};

struct Node {
    Node* next;
    A value;
};

struct Widget {
    void run() {
        auto lambda = [] { static A inMember; };
        lambda();
    }
};

int main() {
    std::array<A, 2> pair;
    auto owned = std::make_unique<Box>();
    Node* head = new Node{nullptr, {}};
    head->next = new Node{nullptr, {}};
    delete head->next;
    delete head;
    Widget{}.run();
}
