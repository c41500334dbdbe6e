#ifndef TWO_FILES_NUMBERS_HPP
#define TWO_FILES_NUMBERS_HPP

#include <cstdint>

// The number each file's A printed as it was constructed, and the one that
// right.cpp read from left.cpp while its own objects were initialized.
extern const std::int32_t leftNumber;
extern const std::int32_t rightNumber;
extern const std::int32_t leftNumberAsRightSawIt;

#endif
