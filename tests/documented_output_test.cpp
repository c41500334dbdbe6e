// The README shows the program's code and what it prints, and the source
// shows what it prints too; these keep them honest.

#include "child_process.hpp"
#include "shown_text.hpp"
#include "tested_build.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string printed() { return run({commandOf("lifetimes")}).out; }

TEST(DocumentedOutput, ReadmeBlockIsWhatTheProgramPrints) {
    const std::string readme = readFile(sourcePath("README.md"));
    // The marker line, then the fenced block.
    const std::string block = section(readme, "<!-- program output -->", "```", 0);
    EXPECT_EQ(block, "```text\n" + printed());
}

TEST(DocumentedOutput, SourceCommentIsWhatTheProgramPrints) {
    const std::string source = readFile(sourcePath("src/lifetimes.cpp"));
    EXPECT_EQ(section(source, "// Output:", "", 3), printed());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every line of the excerpt is a line of the header or the source file, in
// the same order; blank lines may stand anywhere.
TEST(DocumentedCode, ReadmeExcerptIsLineForLineTheProgram) {
    const std::vector<std::string> excerpt =
        linesOf(section(readFile(sourcePath("README.md")), "<!-- code excerpt -->", "```", 0));
    ASSERT_FALSE(excerpt.empty());
    EXPECT_EQ(excerpt.front(), "```cpp");
    const std::vector<std::string> program = linesOf(readFile(sourcePath("src/lifetimes.hpp")) +
                                                     readFile(sourcePath("src/lifetimes.cpp")));

    auto next = program.begin();
    for (auto line = excerpt.begin() + 1; line != excerpt.end(); ++line) {
        if (line->empty()) {
            continue;
        }
        next = std::find(next, program.end(), *line);
        ASSERT_NE(next, program.end()) << "not in src/, or not in this order: " << *line;
        ++next;
    }
}

}  // namespace
