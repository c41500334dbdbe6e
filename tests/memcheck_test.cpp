// The program under valgrind's memcheck: no memory errors, nothing in use at
// exit, and no heap allocation beyond those of the iostream library itself;
// and the heap experiment, whose one lost object memcheck finds.

#include "child_process.hpp"
#include "tested_build.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What memcheck says of one run of a program.
struct Report {
    int exitStatus;              // 99 where it found errors or leaks
    std::string inUseAtExit;     // "0 bytes in 0 blocks" where all was freed
    std::string allocations;     // the number of heap allocations
    std::string definitelyLost;  // what no pointer reaches any more, where there is any
};

// What the report says between `before` and the next `after`.
std::string find(const std::string& text, const std::string& before, const std::string& after) {
    const std::size_t start = text.find(before);
    if (start == std::string::npos) {
        return "not reported";
    }
    const std::size_t from = start + before.size();
    return text.substr(from, text.find(after, from) - from);
}

Report memcheck(const std::string& program) {
    std::vector<std::string> command = {tool("LIFETIMES_VALGRIND"), "--error-exitcode=99",
                                        "--leak-check=full", "--show-leak-kinds=all",
                                        "--errors-for-leak-kinds=all"};
    for (const std::string& word : commandOf(program)) {
        command.push_back(word);
    }
    const Outcome outcome = run({command});
    EXPECT_EQ(outcome.ending.kind, Ending::Kind::Exited) << describe(outcome.ending);
    return {outcome.ending.number, find(outcome.err, "in use at exit: ", "\n"),
            find(outcome.err, "total heap usage: ", " allocs"),
            find(outcome.err, "definitely lost: ", "\n")};
}

TEST(Memcheck, CleanAndAllocatingNothingOfItsOwn) {
    if (const auto reason = missingTool("LIFETIMES_VALGRIND", "valgrind", "valgrind")) {
        GTEST_SKIP() << *reason;
    }
    for (const char* program : {"lifetimes_dynamic", "iostream_baseline"}) {
        if (!hasCommand(program)) {
            GTEST_SKIP() << "the tested build has no " << program << ": it is built with the tests";
        }
        if (commandOf(program).size() != 1) {
            GTEST_SKIP() << "the tested build runs under an emulator, which memcheck would check "
                            "instead of the program";
        }
    }
    const Report program = memcheck("lifetimes_dynamic");
    const Report baseline = memcheck("iostream_baseline");
    EXPECT_EQ(program.exitStatus, 0) << "memcheck found errors or leaks";
    EXPECT_EQ(program.inUseAtExit, "0 bytes in 0 blocks");
    EXPECT_EQ(program.allocations, baseline.allocations);
    EXPECT_NE(baseline.allocations, "0") << "memcheck saw no allocation: is the build static?";
}

// The heap experiment drops the address of one A, of one byte, and frees all
// else: memcheck finds that one block definitely lost, as
// experiments/README.md says.
TEST(Memcheck, FindsTheHeapExperimentsLostObject) {
    if (tool("LIFETIMES_VALGRIND").empty()) {
        GTEST_SKIP() << "valgrind is not installed";
    }
    if (!hasCommand("heap")) {
        GTEST_SKIP() << "the tested build has no heap: it is built with the experiments";
    }
    if (commandOf("heap").size() != 1) {
        GTEST_SKIP() << "the tested build runs under an emulator, which memcheck would check "
                        "instead of the program";
    }
    const Report heap = memcheck("heap");
    EXPECT_EQ(heap.exitStatus, 99) << "memcheck found no leak";
    EXPECT_EQ(heap.inUseAtExit, "1 bytes in 1 blocks");
    EXPECT_EQ(heap.definitelyLost, "1 bytes in 1 blocks");
}

}  // namespace
