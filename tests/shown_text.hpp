#ifndef LIFETIMES_TESTS_SHOWN_TEXT_HPP
#define LIFETIMES_TESTS_SHOWN_TEXT_HPP

#include <algorithm>
#include <sstream>
#include <string>

// The lines after the line `start` up to the line `end` (or the end of the
// text), each with its first `indent` characters cut off.
inline std::string section(const std::string& text, const std::string& start,
                           const std::string& end, std::size_t indent) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line) && line != start) {
    }
    std::string shown;
    while (std::getline(lines, line) && line != end) {
        shown += line.substr(std::min(indent, line.size())) + "\n";
    }
    return shown;
}

#endif
