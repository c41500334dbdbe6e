#ifndef FIRST_USE_NUMBERS_HPP
#define FIRST_USE_NUMBERS_HPP

#include <cstdint>

// As in two_files, but left.cpp's number is a function: its object is
// constructed on first use, whichever file uses it first.
std::int32_t leftNumber();
extern const std::int32_t rightNumber;
extern const std::int32_t leftNumberAsRightSawIt;

#endif
