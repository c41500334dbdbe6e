#ifndef LIFETIMES_HPP
#define LIFETIMES_HPP

#include <cstdint>
#include <iostream>

// Every A announces its construction and its destruction on standard output,
// each time with the number of A objects counted at that moment.
class A {
public:
    // ++count yields the value after the increment, so the first A ever
    // constructed prints 1. Since C++17 the left operand of << is evaluated
    // before the right, so "ctor of " is inserted before ++count is evaluated;
    // before C++17 that order was unspecified. The number is the same either way.
    A() { std::cout << "ctor of " << ++count << std::endl; }

    // count-- yields the value before the decrement: the count that still
    // includes this object. It is the number its construction line printed
    // when the objects counted then are all still counted and every one
    // counted after it is gone, as always in the program.
    ~A() { std::cout << "dtor of " << count-- << std::endl; }

    // A copy would be destroyed without ever having been counted.
    A(const A&) = delete;
    A& operator=(const A&) = delete;

    // The number of A objects that their constructor has counted in and their
    // destructor has not yet counted out, whatever their storage duration.
    // (std::int32_t is an optional type; every mainstream platform has it.)
    static std::int32_t count;
};

// Writes the number of A objects in a German sentence.
void printCount();

#endif
