// What the program promises, run as a process: the bytes that reach its
// standard output, how they are flushed, and its exit status.
//
// The tests run the build they belong to. To run them against another build,
// one for another platform say, set LIFETIMES_COMMAND_FILE to that build's
// lifetimes-command.txt (the program, after the emulator that runs it), and
// LIFETIMES_LINE_END=CRLF where the C library ends its text lines so.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fromEnvironment(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : otherwise;
}

// The words of the command that runs the program, one a line in the file.
std::vector<std::string> readCommand() {
    std::istringstream lines(
        readFile(fromEnvironment("LIFETIMES_COMMAND_FILE", LIFETIMES_COMMAND_FILE)));
    std::vector<std::string> words;
    for (std::string word; std::getline(lines, word);) {
        words.push_back(word);
    }
    return words;
}

const std::vector<std::string> programCommand = readCommand();
const std::string lineEnd = fromEnvironment("LIFETIMES_LINE_END", "LF") == "CRLF" ? "\r\n" : "\n";
const std::string strace = STRACE_EXECUTABLE;

// The command that runs the program with these arguments.
std::vector<std::string> lifetimes(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command = programCommand;
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The text of the lines, each with its line end, in one string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + lineEnd;
    }
    return text;
}

// One line a line, which clang-format would undo.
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
const std::string expectedOutput = joined(expectedLines);

// The data of each write call to standard output. Every construction and
// destruction line is flushed by itself. The count line is not: on a file or
// a pipe it goes out with the line after it; on a terminal, where standard
// output is line-buffered, by itself too.
std::vector<std::string> expectedWrites(Output output) {
    std::vector<std::string> writes;
    for (const std::string& line : expectedLines) {
        writes.push_back(joined({line}));
    }
    if (output != Output::Terminal) {
        writes[8] += writes[9];
        writes.erase(writes.begin() + 9);
    }
    return writes;
}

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
    case Output::Terminal:
        return "Terminal";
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
    const Outcome outcome = run({lifetimes(), Input::Empty, GetParam()});
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput);
}

INSTANTIATE_TEST_SUITE_P(Readable, OutputTo,
                         testing::Values(Output::File, Output::Pipe, Output::Terminal), nameOf);

// --- Conditions that change nothing ---------------------------------------

struct Condition {
    const char* name;
    Launch launch;
};

std::vector<Condition> unchangedConditions() {
    return {
        {"SeveralArguments", {lifetimes({"one", "two", "three"})}},
        {"HelpArgument", {lifetimes({"--help"})}},
        {"VeryLongArgument", {lifetimes({std::string(100000, 'x')})}},
        {"ArgumentNotUtf8", {lifetimes({"\xff\xfe\xc3\x28"})}},
        {"InputClosed", {lifetimes(), Input::Closed}},
        {"InputPipeLeftUnread", {lifetimes(), Input::UnreadPipe}},
        {"EmptyEnvironment", {lifetimes(), Input::Empty, Output::File, Environment::Empty}},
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
    expectCleanExit(run({lifetimes(), Input::Empty, GetParam()}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailingOutput,
                         testing::Values(Output::Closed, Output::DevFull, Output::BrokenPipe),
                         nameOf);

// --- A file-size limit, as `ulimit -f` sets it ----------------------------

// A write past the limit fails and the run goes on: the file holds the bytes
// up to the limit, and the status is still 0.
struct SizeLimit {
    const char* name;
    std::size_t bytes;
};

class FileSizeLimit : public testing::TestWithParam<SizeLimit> {};

TEST_P(FileSizeLimit, KeepsTheFirstBytesAndStatusZero) {
    Launch launch{lifetimes()};
    launch.fileSizeLimit = static_cast<long>(GetParam().bytes);
    const Outcome outcome = run(launch);
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput.substr(0, GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit,
                         testing::Values(SizeLimit{"Zero", 0}, SizeLimit{"InsideTheSecondLine", 15},
                                         SizeLimit{"InsideTheCountLine", 100},
                                         SizeLimit{"WholeOutput", expectedOutput.size()}),
                         [](const testing::TestParamInfo<SizeLimit>& param) {
                             return param.param.name;
                         });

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
    command.insert(command.end(), programCommand.begin(), programCommand.end());
    const Outcome outcome = run({command, Input::Empty, GetParam()});
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, expectedOutput);
    EXPECT_EQ(writesToStandardOutput(readFile(tracePath)), expectedWrites(GetParam()));
    std::remove(tracePath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Readable, WriteCalls,
                         testing::Values(Output::File, Output::Pipe, Output::Terminal), nameOf);

}  // namespace
