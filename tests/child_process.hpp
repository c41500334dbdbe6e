#ifndef LIFETIMES_TESTS_CHILD_PROCESS_HPP
#define LIFETIMES_TESTS_CHILD_PROCESS_HPP

#include <chrono>
#include <optional>
#include <ostream>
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
    FullPipe,    // a non-blocking pipe filled with pipeFiller before the child
                 // starts, so that a write fails with EAGAIN; read after the run
};

// The byte a FullPipe is filled with.
constexpr char pipeFiller = '#';

// How GoogleTest prints an Output, and so names a test run with it: "File",
// "Pipe", "Terminal", "DescriptorClosed", ...
void PrintTo(Output output, std::ostream* out);

// The environment the child starts with.
enum class Environment {
    Inherited,  // this process's own
    Empty,      // no variable at all
};

// How long a run may take before it is killed: generous for a run under
// valgrind or qemu.
constexpr std::chrono::seconds defaultDeadline{30};

struct Launch {
    Launch(std::vector<std::string> argv_, Input input_ = Input::Empty,
           Output output_ = Output::File, Environment environment_ = Environment::Inherited)
        : argv(std::move(argv_)), input(input_), output(output_), environment(environment_) {}

    std::vector<std::string> argv;  // argv[0] is the program: a path, or a name looked up in PATH
    Input input;
    Output output;
    Environment environment;
    std::optional<long> fileSizeLimit;  // in bytes, as `ulimit -f` sets it in blocks
    // Past it the child, and every process of its process group (an emulator's
    // helpers, say), is killed.
    std::chrono::milliseconds deadline = defaultDeadline;
};

// How a run ended.
struct Ending {
    enum class Kind {
        Exited,     // returned from main or called exit: `number` is the status
        Signalled,  // ended by signal `number`
        DidNotEnd,  // still running at the deadline, and killed
    };
    Kind kind;
    int number;

    friend bool operator==(const Ending& left, const Ending& right) {
        return left.kind == right.kind && left.number == right.number;
    }
    friend bool operator!=(const Ending& left, const Ending& right) { return !(left == right); }
};

constexpr Ending exitedWith(int status) { return {Ending::Kind::Exited, status}; }
constexpr Ending killedBy(int signal) { return {Ending::Kind::Signalled, signal}; }
constexpr Ending didNotEnd() { return {Ending::Kind::DidNotEnd, 0}; }

// "exited with status 0", "ended by signal 6 (Aborted)", ...
std::string describe(const Ending& ending);

// How GoogleTest prints an Ending in a failed expectation.
inline void PrintTo(const Ending& ending, std::ostream* out) { *out << describe(ending); }

struct Outcome {
    Ending ending = didNotEnd();
    std::string out;  // what reached standard output, if readable
    std::string err;  // what reached standard error
};

// Runs the program to its end, or to the launch's deadline: a run that does
// not end by then is killed, and the test fails, naming the command and the
// deadline. The child starts with SIGPIPE and SIGXFSZ at their default
// actions, whatever this process does with them, so that the program's own
// handling is what a test sees; it never dumps core.
Outcome run(const Launch& launch);

// The command as the messages of run() name it: its words, the long ones
// (an argument of many kilobytes, say) cut short.
std::string commandLine(const std::vector<std::string>& argv);

// A file name in the test's temporary folder that no other run uses.
std::string temporaryPath(const std::string& stem);

// The whole content of a file.
std::string readFile(const std::string& path);

#endif
