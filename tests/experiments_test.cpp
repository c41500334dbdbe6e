// experiments/README.md and the experiments' sources show what each
// experiment prints; these run each one as shown and compare.

#include "child_process.hpp"
#include "shown_text.hpp"
#include "tested_build.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Some outcomes the standard leaves to the implementation: those are compared
// only where the toolchain is the kind they were seen on.
enum class Seen {
    Everywhere,
    // The C library flushes no stream at quick_exit or abort, and buffers
    // standard output by lines on a terminal: glibc.
    WithGlibc,
    // Besides, an exception that nobody catches unwinds no stack: g++ and
    // clang++ with the Itanium C++ ABI's unwinder.
    WithGlibcAndItaniumAbi,
    // Namespace-scope objects of several files are initialized in the order
    // the files are linked in: the GNU linker on Linux.
    WithLinuxLinkers,
};

bool seenHere(Seen seen) {
#ifdef __GLIBC__
    const bool glibc = true;
#else
    const bool glibc = false;
#endif
#ifdef __GXX_ABI_VERSION
    const bool itanium = true;
#else
    const bool itanium = false;
#endif
#ifdef __linux__
    const bool onLinux = true;
#else
    const bool onLinux = false;
#endif
    switch (seen) {
    case Seen::Everywhere:
        return true;
    case Seen::WithGlibc:
        return glibc;
    case Seen::WithGlibcAndItaniumAbi:
        return glibc && itanium;
    case Seen::WithLinuxLinkers:
        return onLinux;
    }
    return false;
}

struct Shown {
    const char* command;  // as experiments/README.md shows it, after "$ "
    Ending ending;
    Seen seen;
};

// Every run that experiments/README.md shows. A command that writes to
// out.txt runs with standard output on a file; any other, on a terminal.
// A run that ends by SIGABRT runs no sanitizer's leak check, which happens
// at exit: std::abort bypasses it.
const std::vector<Shown> shownRuns = {
    {"build/experiments/how_main_ends return > out.txt; cat out.txt", exitedWith(0),
     Seen::Everywhere},
    {"build/experiments/how_main_ends exit > out.txt; cat out.txt", exitedWith(0),
     Seen::Everywhere},
    {"build/experiments/how_main_ends quick_exit > out.txt; cat out.txt", exitedWith(0),
     Seen::WithGlibc},
    {"build/experiments/how_main_ends quick_exit", exitedWith(0), Seen::WithGlibc},
    {"build/experiments/how_main_ends abort > out.txt; cat out.txt", killedBy(SIGABRT),
     Seen::WithGlibc},
    {"build/experiments/how_main_ends abort", killedBy(SIGABRT), Seen::WithGlibc},
    {"build/experiments/how_main_ends throw > out.txt; cat out.txt", killedBy(SIGABRT),
     Seen::WithGlibcAndItaniumAbi},
    {"build/experiments/how_main_ends throw", killedBy(SIGABRT), Seen::WithGlibcAndItaniumAbi},
    {"build/experiments/function_local_static > out.txt; cat out.txt", exitedWith(0),
     Seen::Everywhere},
    {"build/experiments/function_local_static_retried > out.txt; cat out.txt", exitedWith(0),
     Seen::Everywhere},
    {"build/experiments/two_files_left_first > out.txt; cat out.txt", exitedWith(0),
     Seen::WithLinuxLinkers},
    {"build/experiments/two_files_right_first > out.txt; cat out.txt", exitedWith(0),
     Seen::WithLinuxLinkers},
    {"build/experiments/first_use_left_first > out.txt; cat out.txt", exitedWith(0),
     Seen::Everywhere},
    {"build/experiments/first_use_right_first > out.txt; cat out.txt", exitedWith(0),
     Seen::Everywhere},
    {"build/experiments/exception_caught > out.txt; cat out.txt", exitedWith(0), Seen::Everywhere},
    {"build/experiments/exception_in_static_initialization > out.txt; cat out.txt",
     killedBy(SIGABRT), Seen::Everywhere},
    {"build/experiments/temporary > out.txt; cat out.txt", exitedWith(0), Seen::Everywhere},
};

// The command's words up to the first that redirects or ends it.
std::vector<std::string> wordsOf(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word && word != ">" && word.back() != ';';) {
        words.push_back(word);
    }
    return words;
}

bool writesToAFile(const std::string& command) {
    return command.find("> out.txt") != std::string::npos;
}

// The experiment that a shown command runs: the target's name.
std::string experimentOf(const std::string& command) {
    const std::string program = wordsOf(command).at(0);
    const std::string folder = "build/experiments/";
    if (program.rfind(folder, 0) != 0) {
        throw std::invalid_argument("not an experiment of " + folder + ": " + program);
    }
    return program.substr(folder.size());
}

// The command that runs here what a shown command runs, with its arguments.
std::vector<std::string> commandHere(const std::string& command) {
    const std::vector<std::string> words = wordsOf(command);
    std::vector<std::string> argv = commandOf(experimentOf(command));
    argv.insert(argv.end(), words.begin() + 1, words.end());
    return argv;
}

class ShownRun : public testing::TestWithParam<Shown> {};

TEST_P(ShownRun, PrintsWhatTheReadmeShows) {
    const Shown& shown = GetParam();
    if (!seenHere(shown.seen)) {
        GTEST_SKIP() << "the standard leaves this outcome to the implementation, and it was seen "
                        "on another kind of toolchain than this one";
    }
    const std::string command = shown.command;
    const std::string experiment = experimentOf(command);
    if (experiment == "how_main_ends" && !hasCommand(experiment)) {
        GTEST_SKIP() << "how_main_ends is not built here: this C++ library has no std::quick_exit";
    }
    const std::string readme = readFile(sourcePath("experiments/README.md"));
    ASSERT_NE(readme.find("$ " + command + "\n"), std::string::npos)
        << "experiments/README.md shows no run of: " << command;

    const Output output = writesToAFile(command) ? Output::File : Output::Terminal;
    const Outcome outcome = run({commandHere(command), Input::Empty, output});

    EXPECT_EQ(outcome.out, section(readme, "$ " + command, "```", 0));
    EXPECT_EQ(outcome.ending, shown.ending);
    if (shown.ending.kind == Ending::Kind::Exited) {
        EXPECT_EQ(outcome.err, "");
    }
}

// A test name: the experiment, its argument, and where its output goes.
std::string nameOf(const testing::TestParamInfo<Shown>& param) {
    std::string name;
    for (const std::string& word : wordsOf(param.param.command)) {
        name += (name.empty() ? word.substr(word.rfind('/') + 1) : "_" + word);
    }
    return name + (writesToAFile(param.param.command) ? "_ToAFile" : "_OnATerminal");
}

INSTANTIATE_TEST_SUITE_P(Experiments, ShownRun, testing::ValuesIn(shownRuns), nameOf);

// No run is shown that the table above leaves untested.
TEST(ShownRuns, AreAllInTheTable) {
    std::istringstream lines(readFile(sourcePath("experiments/README.md")));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("$ ", 0) != 0) {
            continue;
        }
        const std::string command = line.substr(2);
        EXPECT_TRUE(std::any_of(shownRuns.begin(), shownRuns.end(),
                                [&](const Shown& shown) { return command == shown.command; }))
            << "not tested: " << command;
    }
}

// The experiments whose source shows their output as a comment at its end.
class SourceComment : public testing::TestWithParam<const char*> {};

TEST_P(SourceComment, IsWhatTheExperimentPrints) {
    const std::string name = GetParam();
    const std::string source = readFile(sourcePath("experiments/" + name + ".cpp"));
    EXPECT_EQ(section(source, "// Output:", "", 3), run({commandOf(name)}).out);
}

INSTANTIATE_TEST_SUITE_P(Experiments, SourceComment,
                         testing::Values("function_local_static", "function_local_static_retried",
                                         "temporary", "exception_caught",
                                         "exception_in_static_initialization"));

}  // namespace
