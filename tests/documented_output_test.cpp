// The README and the program's source both show what the program prints;
// these keep them honest.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

// The lines after the line `start` up to the line `end` (or the end of the
// text), each with its first `indent` characters cut off.
std::string section(const std::string& text, const std::string& start, const std::string& end,
                    std::size_t indent) {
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

std::string printed() { return run({{LIFETIMES_EXECUTABLE}}).out; }

TEST(DocumentedOutput, ReadmeBlockIsWhatTheProgramPrints) {
    const std::string readme = readFile(README_PATH);
    // The marker line, then the fenced block.
    const std::string block = section(readme, "<!-- program output -->", "```", 0);
    EXPECT_EQ(block, "```text\n" + printed());
}

TEST(DocumentedOutput, SourceCommentIsWhatTheProgramPrints) {
    const std::string source = readFile(LIFETIMES_SOURCE_PATH);
    EXPECT_EQ(section(source, "// Output:", "", 3), printed());
}

}  // namespace
