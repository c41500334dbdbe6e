// README.md shows the program's output; this keeps it honest.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

// The fenced block that follows the marker line, without its fences.
std::string blockAfter(const std::string& text, const std::string& marker) {
    std::istringstream lines(text.substr(std::min(text.find(marker), text.size())));
    std::string line;
    std::getline(lines, line);  // the marker
    std::getline(lines, line);  // the opening fence
    std::string block;
    while (std::getline(lines, line) && line.rfind("```", 0) != 0) {
        block += line + "\n";
    }
    return block;
}

TEST(Readme, ShowsExactlyWhatTheProgramPrints) {
    const std::string readme = readFile(README_PATH);
    const std::string shown = blockAfter(readme, "<!-- program output -->");
    ASSERT_FALSE(shown.empty()) << "no block after <!-- program output --> in " << README_PATH;
    EXPECT_EQ(shown, run({{LIFETIMES_EXECUTABLE}}).out);
}

}  // namespace
