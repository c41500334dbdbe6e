// The README and the program's source both show what the program prints;
// these keep them honest.

#include "child_process.hpp"
#include "shown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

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
