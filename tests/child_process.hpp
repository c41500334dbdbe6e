#ifndef LIFETIMES_TESTS_CHILD_PROCESS_HPP
#define LIFETIMES_TESTS_CHILD_PROCESS_HPP

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where the child's standard input comes from.
enum class Input {
    Empty,       // /dev/null
    Closed,      // descriptor 0 not open
    UnreadPipe,  // a pipe that holds data nobody reads
};

// Where the child's standard output goes.
enum class Output {
    File,        // a regular file, read back after the run
    Pipe,        // a pipe, read by this process until the child closes it
    Terminal,    // a pseudo-terminal in raw mode, so that no byte is translated
    Closed,      // descriptor 1 not open
    DevFull,     // /dev/full: every write fails with ENOSPC
    BrokenPipe,  // a pipe whose read end was closed before the child started
};

// The environment the child starts with.
enum class Environment {
    Inherited,  // this process's own
    Empty,      // no variable at all
};

struct Launch {
    Launch(std::vector<std::string> argv_, Input input_ = Input::Empty,
           Output output_ = Output::File, Environment environment_ = Environment::Inherited)
        : argv(std::move(argv_)), input(input_), output(output_), environment(environment_) {}

    std::vector<std::string> argv;  // argv[0] is the program: a path, or a name looked up in PATH
    Input input;
    Output output;
    Environment environment;
    std::optional<long> fileSizeLimit;  // in bytes, as `ulimit -f` sets it in blocks
};

struct Outcome {
    bool exited = false;  // ended by returning from main or calling exit
    int exitStatus = -1;  // when exited
    int signal = 0;       // the signal that ended it, when not exited
    std::string out;      // what reached standard output, if readable
    std::string err;      // what reached standard error
};

// Runs the program to its end. The child starts with SIGPIPE and SIGXFSZ at
// their default actions, whatever this process does with them, so that the
// program's own handling is what a test sees; it never dumps core.
Outcome run(const Launch& launch);

// A file name in the test's temporary folder that no other run uses.
std::string temporaryPath(const std::string& stem);

// The whole content of a file.
std::string readFile(const std::string& path);

#endif
