// What the program promises, run as a process: the bytes that reach its
// standard output, how they are flushed, and its exit status.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string program = LIFETIMES_EXECUTABLE;
const std::string strace = STRACE_EXECUTABLE;

const std::string expectedOutput =
    "ctor of 1\n"
    "ctor of 2\n"
    "ctor of 3\n"
    "ctor of 4\n"
    "ctor of 5\n"
    "ctor of 6\n"
    "ctor of 7\n"
    "ctor of 8\n"
    "Es gibt jetzt 8 A-Objekte\n"
    "dtor of 8\n"
    "dtor of 7\n"
    "dtor of 6\n"
    "dtor of 5\n"
    "dtor of 4\n"
    "dtor of 3\n"
    "dtor of 2\n"
    "dtor of 1\n";

// The data of each write call to standard output. Every construction and
// destruction line is flushed by itself; the count line is not, and goes out
// with the line after it. One call a line, which clang-format would undo.
// clang-format off
const std::vector<std::string> expectedWrites = {
    "ctor of 1\n",
    "ctor of 2\n",
    "ctor of 3\n",
    "ctor of 4\n",
    "ctor of 5\n",
    "ctor of 6\n",
    "ctor of 7\n",
    "ctor of 8\n",
    "Es gibt jetzt 8 A-Objekte\ndtor of 8\n",
    "dtor of 7\n",
    "dtor of 6\n",
    "dtor of 5\n",
    "dtor of 4\n",
    "dtor of 3\n",
    "dtor of 2\n",
    "dtor of 1\n",
};
// clang-format on

std::string describe(const Outcome& outcome) {
    std::ostringstream text;
    if (outcome.exited) {
        text << "exited with status " << outcome.exitStatus;
    } else {
        text << "ended by signal " << outcome.signal;
    }
    text << ", standard error: \"" << outcome.err << "\"";
    return text.str();
}

// A test name for each way standard output can be set up.
std::string nameOf(const testing::TestParamInfo<Output>& param) {
    switch (param.param) {
    case Output::File:
        return "File";
    case Output::Pipe:
        return "Pipe";
    case Output::Closed:
        return "DescriptorClosed";
    case Output::DevFull:
        return "DeviceFull";
    case Output::BrokenPipe:
        return "ReaderGone";
    }
    return "Unknown";
}

void expectCleanExit(const Outcome& outcome) {
    EXPECT_TRUE(outcome.exited && outcome.exitStatus == 0 && outcome.err.empty())
        << describe(outcome);
}

// --- The output, whatever standard output is -----------------------------

class OutputTo : public testing::TestWithParam<Output> {};

TEST_P(OutputTo, HoldsExactlyTheSeventeenLines) {
    const Outcome outcome = run({{program}, Input::Empty, GetParam()});
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput);
}

INSTANTIATE_TEST_SUITE_P(Readable, OutputTo, testing::Values(Output::File, Output::Pipe), nameOf);

// --- Conditions that change nothing ---------------------------------------

struct Condition {
    const char* name;
    Launch launch;
};

std::vector<Condition> unchangedConditions() {
    return {
        {"SeveralArguments", {{program, "one", "two", "three"}}},
        {"HelpArgument", {{program, "--help"}}},
        {"VeryLongArgument", {{program, std::string(100000, 'x')}}},
        {"ArgumentNotUtf8", {{program, "\xff\xfe\xc3\x28"}}},
        {"InputClosed", {{program}, Input::Closed}},
        {"InputPipeLeftUnread", {{program}, Input::UnreadPipe}},
        {"EmptyEnvironment", {{program}, Input::Empty, Output::File, Environment::Empty}},
    };
}

class Unchanged : public testing::TestWithParam<Condition> {};

TEST_P(Unchanged, SameLinesAndStatusZero) {
    const Outcome outcome = run(GetParam().launch);
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput);
}

INSTANTIATE_TEST_SUITE_P(Conditions, Unchanged, testing::ValuesIn(unchangedConditions()),
                         [](const testing::TestParamInfo<Condition>& param) {
                             return param.param.name;
                         });

// --- Standard output that fails -------------------------------------------

class FailingOutput : public testing::TestWithParam<Output> {};

TEST_P(FailingOutput, RunsToTheEndSilentlyWithStatusZero) {
    expectCleanExit(run({{program}, Input::Empty, GetParam()}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailingOutput,
                         testing::Values(Output::Closed, Output::DevFull, Output::BrokenPipe),
                         nameOf);

// --- Flushing, seen as write calls ----------------------------------------

// Decodes a string that strace -xx wrote as "\x63\x74..." into its bytes.
std::string decodeHex(const std::string& escaped) {
    std::string bytes;
    for (std::size_t i = 0; i + 4 <= escaped.size(); i += 4) {
        bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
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
    if (strace.empty()) {
        GTEST_SKIP() << "strace is not installed";
    }
    if (run({{strace, "-o", "/dev/null", "/bin/true"}}).exitStatus != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    const std::string tracePath = temporaryPath("trace");
    // A sanitizer build's leak check cannot run under a tracer; the variable
    // means nothing to other builds.
    const Outcome outcome =
        run({{strace, "-o", tracePath, "-qq", "-xx", "-s", "4096", "-e", "trace=write,writev", "-e",
              "signal=none", "-E", "ASAN_OPTIONS=detect_leaks=0", program},
             Input::Empty,
             GetParam()});
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput);
    EXPECT_EQ(writesToStandardOutput(readFile(tracePath)), expectedWrites);
    std::remove(tracePath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Readable, WriteCalls, testing::Values(Output::File, Output::Pipe), nameOf);

}  // namespace
