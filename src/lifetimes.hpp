#ifndef LIFETIMES_HPP
#define LIFETIMES_HPP

#include <cstdint>
#include <iostream>

// Every A announces its construction and its destruction on standard output,
// each time with the number of A objects counted at that moment. Why each
// line comes where it does: README.md, "The run, line by line".
class A {
public:
    // ++count yields the value after the increment, so the count printed
    // includes this object; the left operand of << is evaluated first since
    // C++17 ([expr.shift], [over.match.oper]); either order prints the same.
    A() { std::cout << "ctor of " << ++count << std::endl; }

    // count-- yields the value before the decrement, so the count printed
    // still includes this object. When that repeats the construction line's
    // number: README.md, "Why each destruction line repeats its construction
    // number".
    ~A() { std::cout << "dtor of " << count-- << std::endl; }

    // A copy would be destroyed without ever having been counted.
    A(const A&) = delete;
    A& operator=(const A&) = delete;

    // The number of A objects that their constructor has counted in and their
    // destructor has not yet counted out, whatever their storage duration.
    // std::int32_t is an optional type ([cstdint.syn]).
    static std::int32_t count;
};

// Writes the number of A objects in a German sentence.
void printCount();

#endif
