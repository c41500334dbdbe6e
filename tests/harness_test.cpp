// The harness itself: a run that does not end is killed at its deadline, and
// the test that started it fails, saying which run and after how long.

#include "child_process.hpp"
#include "tested_build.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

class Deadline : public testing::TestWithParam<Output> {};

TEST_P(Deadline, KillsARunThatDoesNotEndAndFailsTheTest) {
    const std::vector<std::string> command = commandOf("never_ends");
    Launch launch{command, Input::Empty, GetParam()};
    launch.deadline = std::chrono::seconds(1);
    Outcome outcome;
    EXPECT_NONFATAL_FAILURE(outcome = run(launch), "the run of `" + commandLine(command) +
                                                       "` did not end within 1 s, and was killed");
    EXPECT_EQ(outcome.ending, didNotEnd());
}

// Whether this process reads the output as it comes or after the run, the
// deadline holds.
INSTANTIATE_TEST_SUITE_P(Outputs, Deadline,
                         testing::Values(Output::File, Output::Pipe, Output::Terminal,
                                         Output::FullPipe),
                         testing::PrintToStringParamName());

}  // namespace
