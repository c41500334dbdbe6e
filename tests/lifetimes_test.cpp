// What the program promises, run as a process: the bytes that reach its
// standard output, how they are flushed, and its exit status.
//
// The tests run the program of the tested build (tested_build.hpp): this
// build's own, or another build's, one for another platform say.

#include "child_process.hpp"
#include "tested_build.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The command that runs the program with these arguments.
std::vector<std::string> lifetimes(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command = commandOf("lifetimes");
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The text of the lines, each with the platform's line end, in one string.
std::string joined(const std::vector<std::string>& lines) {
    const std::string end = lineEnd();
    std::string text;
    for (const std::string& line : lines) {
        text += line + end;
    }
    return text;
}

// Each line of the output on a line of its own, which clang-format would undo.
// clang-format off
const std::vector<std::string> expectedLines = {
    "ctor of 1",
    "ctor of 2",
    "ctor of 3",
    "ctor of 4",
    "ctor of 5",
    "ctor of 6",
    "ctor of 7",
    "ctor of 8",
    "Es gibt jetzt 8 A-Objekte",
    "dtor of 8",
    "dtor of 7",
    "dtor of 6",
    "dtor of 5",
    "dtor of 4",
    "dtor of 3",
    "dtor of 2",
    "dtor of 1",
};
// clang-format on
std::string expectedOutput() { return joined(expectedLines); }

// The data of each write call to standard output. Every construction and
// destruction line is flushed by itself. The count line is not: on a file or
// a pipe it goes out with the line after it; on a terminal, where standard
// output is line-buffered, by itself too.
std::vector<std::string> expectedWrites(Output output) {
    std::vector<std::string> writes;
    writes.reserve(expectedLines.size());
    for (const std::string& line : expectedLines) {
        writes.push_back(joined({line}));
    }
    constexpr std::size_t countLine = 8;
    if (output != Output::Terminal) {
        writes[countLine] += writes[countLine + 1];
        writes.erase(writes.begin() + countLine + 1);
    }
    // On a full pipe the first write fails, and the stream, its badbit set,
    // tries no other: nothing more could reach the pipe, even once drained.
    if (output == Output::FullPipe) {
        writes.resize(1);
    }
    return writes;
}

void expectCleanExit(const Outcome& outcome) {
    EXPECT_EQ(outcome.ending, exitedWith(0));
    EXPECT_EQ(outcome.err, "");
}

// What a full pipe holds after the run: what filled it, and nothing else.
void expectOnlyTheFiller(const std::string& out) {
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out, std::string(out.size(), pipeFiller));
}

// The checks a platform must be able to answer for a test whose output goes
// to `output`, and the check `more` where one is named.
std::vector<std::string> checksFor(Output output, const char* more = nullptr) {
    std::vector<std::string> checks;
    if (output == Output::Terminal) {
        checks.emplace_back("terminal");
    }
    if (output == Output::FullPipe) {
        checks.emplace_back("non-blocking-output");
    }
    if (more != nullptr) {
        checks.emplace_back(more);
    }
    return checks;
}

// --- The output, whatever standard output is -----------------------------

class OutputTo : public testing::TestWithParam<Output> {};

TEST_P(OutputTo, HoldsExactlyTheSeventeenLines) {
    if (const auto reason = untestable(checksFor(GetParam()))) {
        GTEST_SKIP() << *reason;
    }
    const Outcome outcome = run({lifetimes(), Input::Empty, GetParam()});
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput());
}

INSTANTIATE_TEST_SUITE_P(Readable, OutputTo,
                         testing::Values(Output::File, Output::Pipe, Output::Terminal),
                         testing::PrintToStringParamName());

// --- Conditions that change nothing ---------------------------------------

struct Condition {
    const char* name;
    std::vector<std::string> arguments;
    Input input = Input::Empty;
    Environment environment = Environment::Inherited;
    const char* needs = nullptr;  // a check a platform may be unable to answer
};

const std::vector<Condition> unchangedConditions = {
    {"SeveralArguments", {"one", "two", "three"}},
    {"HelpArgument", {"--help"}},
    {"VeryLongArgument",
     {std::string(100000, 'x')},
     Input::Empty,
     Environment::Inherited,
     "long-argument"},
    {"ArgumentNotUtf8", {"\xff\xfe\xc3\x28"}},
    {"InputClosed", {}, Input::Closed},
    {"InputPipeLeftUnread", {}, Input::UnreadPipe},
    {"EmptyEnvironment", {}, Input::Empty, Environment::Empty, "empty-environment"},
};

class Unchanged : public testing::TestWithParam<Condition> {};

TEST_P(Unchanged, SameLinesAndStatusZero) {
    const Condition& condition = GetParam();
    if (const auto reason = untestable(checksFor(Output::File, condition.needs))) {
        GTEST_SKIP() << *reason;
    }
    const Outcome outcome =
        run({lifetimes(condition.arguments), condition.input, Output::File, condition.environment});
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput());
}

INSTANTIATE_TEST_SUITE_P(Conditions, Unchanged, testing::ValuesIn(unchangedConditions),
                         [](const testing::TestParamInfo<Condition>& param) {
                             return param.param.name;
                         });

// --- Standard output that fails -------------------------------------------

// The first write fails, and so the stream writes nothing more: a full pipe
// holds only what filled it, even though it is read only after the run.
class FailingOutput : public testing::TestWithParam<Output> {};

TEST_P(FailingOutput, RunsToTheEndSilentlyWithStatusZero) {
    if (const auto reason = untestable(checksFor(GetParam()))) {
        GTEST_SKIP() << *reason;
    }
    const Outcome outcome = run({lifetimes(), Input::Empty, GetParam()});
    expectCleanExit(outcome);
    if (GetParam() == Output::FullPipe) {
        expectOnlyTheFiller(outcome.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailingOutput,
                         testing::Values(Output::Closed, Output::DevFull, Output::BrokenPipe,
                                         Output::FullPipe),
                         testing::PrintToStringParamName());

// --- A file-size limit, as `ulimit -f` sets it ----------------------------

// A write past the limit fails and the run goes on: the file holds the bytes
// up to the limit, and the status is still 0.
struct SizeLimit {
    const char* name;
    std::size_t bytes;  // or, at most, the size of the whole output
};

constexpr std::size_t wholeOutput = std::numeric_limits<std::size_t>::max();

class FileSizeLimit : public testing::TestWithParam<SizeLimit> {};

TEST_P(FileSizeLimit, KeepsTheFirstBytesAndStatusZero) {
    if (const auto reason = untestable(checksFor(Output::File, "file-size-limit"))) {
        GTEST_SKIP() << *reason;
    }
    const std::string expected = expectedOutput();
    const std::size_t bytes = std::min(GetParam().bytes, expected.size());
    Launch launch{lifetimes()};
    launch.fileSizeLimit = static_cast<long>(bytes);
    const Outcome outcome = run(launch);
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expected.substr(0, bytes));
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit,
                         testing::Values(SizeLimit{"Zero", 0}, SizeLimit{"InsideTheSecondLine", 15},
                                         SizeLimit{"InsideTheCountLine", 100},
                                         SizeLimit{"WholeOutput", wholeOutput}),
                         [](const testing::TestParamInfo<SizeLimit>& param) {
                             return param.param.name;
                         });

// --- Flushing, seen as write calls ----------------------------------------

// Decodes a string that strace -xx wrote as "\x63\x74..." into its bytes.
std::string decodeHex(const std::string& escaped) {
    std::string bytes;
    for (std::size_t i = 0; i + 4 <= escaped.size(); i += 4) {
        constexpr int hexadecimal = 16;
        bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, hexadecimal));
    }
    return bytes;
}

// The data of every write or writev call to descriptor 1, one entry a call.
std::vector<std::string> writesToStandardOutput(const std::string& trace) {
    std::vector<std::string> writes;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("write(1, ", 0) != 0 && line.rfind("writev(1, ", 0) != 0) {
            continue;
        }
        std::string data;
        // Every quoted string on the line is a piece of the call's data.
        for (std::size_t open = line.find('"'); open != std::string::npos;) {
            const std::size_t close = line.find('"', open + 1);
            data += decodeHex(line.substr(open + 1, close - open - 1));
            open = line.find('"', close + 1);
        }
        writes.push_back(data);
    }
    return writes;
}

class WriteCalls : public testing::TestWithParam<Output> {};

TEST_P(WriteCalls, OnePerFlushedLine) {
    if (const auto reason = untestable(checksFor(GetParam(), "write-calls"))) {
        GTEST_SKIP() << *reason;
    }
    if (const auto reason = missingTool("LIFETIMES_STRACE", "strace", "strace")) {
        GTEST_SKIP() << *reason;
    }
    const std::string strace = tool("LIFETIMES_STRACE");
    if (run({{strace, "-o", "/dev/null", "/bin/true"}}).ending != exitedWith(0)) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    const std::string tracePath = temporaryPath("trace");
    // A sanitizer build's leak check cannot run under a tracer; the variable
    // means nothing to other builds.
    const std::vector<std::string> straceOptions = {strace,
                                                    "-o",
                                                    tracePath,
                                                    "-qq",
                                                    "-xx",
                                                    "-s",
                                                    "4096",
                                                    "-e",
                                                    "trace=write,writev",
                                                    "-e",
                                                    "signal=none",
                                                    "-E",
                                                    "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<std::string> command = straceOptions;
    const std::vector<std::string> program = lifetimes();
    command.insert(command.end(), program.begin(), program.end());
    const Outcome outcome = run({command, Input::Empty, GetParam()});
    expectCleanExit(outcome);
    if (GetParam() == Output::FullPipe) {
        expectOnlyTheFiller(outcome.out);
    } else {
        EXPECT_EQ(outcome.out, expectedOutput());
    }
    EXPECT_EQ(writesToStandardOutput(readFile(tracePath)), expectedWrites(GetParam()));
    EXPECT_EQ(std::remove(tracePath.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Readable, WriteCalls,
                         testing::Values(Output::File, Output::Pipe, Output::Terminal),
                         testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(Failing, WriteCalls, testing::Values(Output::FullPipe),
                         testing::PrintToStringParamName());

}  // namespace
