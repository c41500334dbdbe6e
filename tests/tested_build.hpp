#ifndef LIFETIMES_TESTS_TESTED_BUILD_HPP
#define LIFETIMES_TESTS_TESTED_BUILD_HPP

// What the tests run and where they find it, all from the environment each
// test is registered with (tests/CMakeLists.txt): the tested build's
// commands/ folder, the repository's root and the tools. A variable that is
// not set fails the test that needs it. The tested build is the one the tests
// were registered in, or the build folder that LIFETIMES_TESTED_BUILD names
// by its full path where ctest runs with it set.

#include <optional>
#include <string>
#include <vector>

// The words of the command that runs the tested build's `target`: the
// emulator, where there is one, then the program.
std::vector<std::string> commandOf(const std::string& target);

// Whether the tested build has `target`.
bool hasCommand(const std::string& target);

// Why the tested build left the experiment `target` out (its toolchain lacks
// what it needs, or its standard is older than the one it needs); nothing
// where it built it.
std::optional<std::string> leftOut(const std::string& target);

// Whether the tested build has the sanitizers, whose leak check ends a
// program that leaks with a report.
bool sanitized();

// The end of a line of text on the tested platform: "\n" or "\r\n".
std::string lineEnd();

// Why the tested platform cannot answer one of the checks a test needs
// ("terminal", "write-calls", "file-size-limit", "long-argument",
// "empty-environment", "non-blocking-output"), as "<check>: <reason>"; nothing where it can answer
// them all.
std::optional<std::string> untestable(const std::vector<std::string>& checks);

// The path of a file of the repository, given from its root.
std::string sourcePath(const std::string& path);

// The full path of a tool (LIFETIMES_STRACE, LIFETIMES_VALGRIND, ...), or ""
// where it was not found.
std::string tool(const char* variable);

// Why the tool that `variable` names cannot run, naming it and its Debian
// package: it was not found when the tests were configured, or it has gone
// from where it was found since; nothing where it can run.
std::optional<std::string> missingTool(const char* variable, const std::string& name,
                                       const std::string& package);

#endif
