#ifndef LIFETIMES_HPP
#define LIFETIMES_HPP

#include <cstdint>
#include <iostream>

// Every A announces its construction and its destruction on standard output,
// each time with the number of A objects alive at that moment.
class A {
public:
    // Counts first, prints afterwards: the first A ever constructed prints 1.
    A() { std::cout << "ctor of " << ++count << std::endl; }

    // Prints the count that still includes this object, then leaves it one lower.
    // Objects are destroyed in the reverse order of their construction, so each
    // destruction line repeats the number of its object's construction line.
    ~A() { std::cout << "dtor of " << count-- << std::endl; }

    // A copy would be destroyed without ever having been counted.
    A(const A&) = delete;
    A& operator=(const A&) = delete;

    // The number of A objects constructed and not yet destroyed, shared by all
    // of them whatever their storage duration.
    static std::int32_t count;
};

// Writes the number of live A objects in a German sentence.
void printCount();

#endif
