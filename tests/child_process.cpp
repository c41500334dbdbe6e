#include "child_process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if __has_include(<pty.h>)
#include <pty.h>  // openpty on Linux
#else
#include <util.h>  // openpty on macOS and the BSDs
#endif

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

// The statuses a shell gives a command that could not be started.
constexpr int cannotSetUp = 126;
constexpr int cannotExec = 127;

// The size of each read from a pipe or a file.
constexpr std::size_t chunkSize = 4096;

void check(bool succeeded, const char* what) {
    if (!succeeded) {
        throw std::runtime_error(std::string(what) + " failed: " + std::strerror(errno));
    }
}

// `raw`, moved above the standard descriptors (which the child rearranges)
// and marked to close on exec (so that the child inherits only what it is
// given).
int movedAboveTheStandardDescriptors(int raw) {
    check(raw >= 0, "open");
    const int moved = ::fcntl(raw, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(raw);
    check(moved >= 0, "fcntl");
    return moved;
}

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int raw) : fd_(movedAboveTheStandardDescriptors(raw)) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

void makeNonBlocking(int fd) {
    check(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "fcntl");
}

std::pair<Fd, Fd> makePipe() {
    std::array<int, 2> ends{};
    check(::pipe(ends.data()) == 0, "pipe");
    return {Fd(ends[0]), Fd(ends[1])};
}

// An anonymous temporary file, open for reading and writing.
Fd makeTemporaryFile() {
    const std::string path = temporaryPath("stream");
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR));
    ::unlink(path.c_str());
    return fd;
}

// A pseudo-terminal's two ends. Raw mode keeps the terminal from turning each
// "\n" into "\r\n", so that a test sees the bytes the program wrote.
std::pair<Fd, Fd> makeTerminal() {
    int controller = -1;
    int terminal = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    check(::openpty(&controller, &terminal, nullptr, &raw, nullptr) == 0, "openpty");
    return {Fd(controller), Fd(terminal)};
}

// A pipe whose write end is non-blocking, filled to the last byte, so that
// the next write to it fails with EAGAIN. The flag belongs to the open pipe,
// so the child's descriptor 1 is non-blocking too.
std::pair<Fd, Fd> makeFullPipe() {
    auto ends = makePipe();
    const int writer = ends.second.get();
    makeNonBlocking(writer);
    // Large writes first, then single bytes for whatever room is left.
    const std::string filler(chunkSize, pipeFiller);
    for (const std::size_t size : {filler.size(), std::size_t{1}}) {
        while (::write(writer, filler.data(), size) > 0) {
        }
        check(errno == EAGAIN, "filling a pipe");
    }
    return ends;
}

// Reads until the writer closes its end, or, where reading does not wait,
// until nothing is left. A pseudo-terminal's controlling end reports its end
// with EIO rather than end of file, so a failure ends it too.
std::string readAll(int fd) {
    std::string text;
    std::array<char, chunkSize> buffer{};
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

std::string readFromStart(int fd) {
    check(::lseek(fd, 0, SEEK_SET) == 0, "lseek");
    return readAll(fd);
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& string : strings) {
        pointers.push_back(string.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The file that `name` runs, found as a shell finds it: a name without a slash
// is looked up in the folders of PATH.
std::string pathOf(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (name.find('/') != std::string::npos || path == nullptr) {
        return name;
    }
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

// The descriptors a child is given, and this process's ends of them.
struct Streams {
    Fd in;
    Fd inWriter;  // the end of an input pipe that this process holds
    Fd out;
    Fd outReader;  // the end of an output pipe or terminal that this process reads
    Fd err;
};

Streams openStreams(Input input, Output output) {
    Streams streams;
    switch (input) {
    case Input::Empty:
        streams.in = Fd(::open("/dev/null", O_RDONLY));
        break;
    case Input::Closed:
        break;
    case Input::UnreadPipe: {
        std::tie(streams.in, streams.inWriter) = makePipe();
        const std::string data = "input that the program never reads\n";
        check(::write(streams.inWriter.get(), data.data(), data.size()) ==
                  static_cast<ssize_t>(data.size()),
              "write");
        break;
    }
    }
    switch (output) {
    case Output::File:
        streams.out = makeTemporaryFile();
        break;
    case Output::Pipe:
        std::tie(streams.outReader, streams.out) = makePipe();
        break;
    case Output::Terminal:
        std::tie(streams.outReader, streams.out) = makeTerminal();
        break;
    case Output::Closed:
        break;
    case Output::DevFull:
        streams.out = Fd(::open("/dev/full", O_WRONLY));
        break;
    case Output::BrokenPipe:
        streams.out = makePipe().second;  // the read end closes here
        break;
    case Output::FullPipe:
        std::tie(streams.outReader, streams.out) = makeFullPipe();
        break;
    }
    streams.err = makeTemporaryFile();
    return streams;
}

// In the child, between fork and exec: puts `from` on descriptor `to`, or
// leaves `to` closed when `from` is negative. Every other descriptor of this
// process closes on exec.
void place(int from, int to) {
    if (from < 0) {
        ::close(to);
    } else if (::dup2(from, to) < 0) {
        ::_exit(cannotSetUp);
    }
}

// The child's side of the fork: everything it needs was prepared before, so
// that it only moves descriptors, sets limits and calls exec.
[[noreturn]] void becomeTheProgram(const Launch& launch, const Streams& streams,
                                   const std::string& file, char* const* argv) {
    // A process group of its own, so that the deadline ends whatever it
    // starts too (an emulator's helpers).
    ::setpgid(0, 0);
    place(streams.in.get(), STDIN_FILENO);
    place(streams.out.get(), STDOUT_FILENO);
    place(streams.err.get(), STDERR_FILENO);
    sigset_t writeSignals;
    sigemptyset(&writeSignals);
    for (const int number : {SIGPIPE, SIGXFSZ}) {
        (void)std::signal(number, SIG_DFL);
        sigaddset(&writeSignals, number);
    }
    sigprocmask(SIG_UNBLOCK, &writeSignals, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (launch.fileSizeLimit) {
        const auto bytes = static_cast<rlim_t>(*launch.fileSizeLimit);
        const rlimit fileSize{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    if (launch.environment == Environment::Inherited) {
        ::execv(file.c_str(), argv);
    } else {
        std::array<char*, 1> noVariables{nullptr};
        ::execve(file.c_str(), argv, noVariables.data());
    }
    ::_exit(cannotExec);
}

// A byte is written to this pipe whenever a child of this process ends, so
// that poll() can wait at once for a child's end, for its output and for the
// deadline.
int childEndedWriter = -1;

extern "C" void onChildEnded(int /*signal*/) {
    const int saved = errno;
    const char byte = 0;
    // Where the pipe is full, a byte already waits to wake poll().
    const ssize_t written = ::write(childEndedWriter, &byte, 1);
    static_cast<void>(written);
    errno = saved;
}

int childEndedReader() {
    static const Fd reader = [] {
        auto ends = makePipe();
        makeNonBlocking(ends.first.get());
        makeNonBlocking(ends.second.get());
        childEndedWriter = ends.second.release();
        struct sigaction action {};
        action.sa_handler = onChildEnded;
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&action.sa_mask);
        check(::sigaction(SIGCHLD, &action, nullptr) == 0, "sigaction");
        return std::move(ends.first);
    }();
    return reader.get();
}

// Waits until the child has ended and, where `reader` is open, its output
// has ended too, appending that output to `out`; or until the deadline.
// Returns the child's wait status, or nothing where it is still running.
std::optional<int> waitForTheEnd(pid_t pid, std::chrono::steady_clock::time_point deadline,
                                 Fd& reader, std::string& out) {
    const int childEnded = childEndedReader();
    std::optional<int> ended;
    while (!ended || reader.get() >= 0) {
        int status = 0;
        const pid_t waited = ended ? 0 : ::waitpid(pid, &status, WNOHANG);
        check(waited >= 0, "waitpid");
        if (waited == pid) {
            ended = status;
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        std::array<pollfd, 2> watched{{{childEnded, POLLIN, 0}, {reader.get(), POLLIN, 0}}};
        if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0) {
            check(errno == EINTR, "poll");
            continue;
        }
        if (watched[0].revents != 0) {
            readAll(childEnded);  // it holds a byte for each child that ended
        }
        if (watched[1].revents != 0) {
            std::array<char, chunkSize> buffer{};
            const ssize_t n = ::read(reader.get(), buffer.data(), buffer.size());
            if (n > 0) {
                out.append(buffer.data(), static_cast<std::size_t>(n));
            } else {
                reader.reset();  // the end of the output, or EIO on a terminal
            }
        }
    }
    return ended;
}

}  // namespace

std::string commandLine(const std::vector<std::string>& argv) {
    constexpr std::size_t longWord = 80;
    constexpr std::size_t shownOfALongWord = 20;
    std::string line;
    for (const std::string& word : argv) {
        line += line.empty() ? "" : " ";
        line += word.size() <= longWord ? word
                                        : word.substr(0, shownOfALongWord) + "... (" +
                                              std::to_string(word.size()) + " bytes)";
    }
    return line;
}

void PrintTo(Output output, std::ostream* out) {
    switch (output) {
    case Output::File:
        *out << "File";
        return;
    case Output::Pipe:
        *out << "Pipe";
        return;
    case Output::Terminal:
        *out << "Terminal";
        return;
    case Output::Closed:
        *out << "DescriptorClosed";
        return;
    case Output::DevFull:
        *out << "DeviceFull";
        return;
    case Output::BrokenPipe:
        *out << "ReaderGone";
        return;
    case Output::FullPipe:
        *out << "NonBlockingPipeFull";
        return;
    }
}

std::string describe(const Ending& ending) {
    switch (ending.kind) {
    case Ending::Kind::Exited:
        return "exited with status " + std::to_string(ending.number);
    case Ending::Kind::Signalled:
        return "ended by signal " + std::to_string(ending.number) + " (" +
               ::strsignal(ending.number) + ")";
    case Ending::Kind::DidNotEnd:
        return "did not end before its deadline, and was killed";
    }
    return "ended in no known way";
}

std::string temporaryPath(const std::string& stem) {
    static int serial = 0;
    return testing::TempDir() + "lifetimes-" + stem + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++serial);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome run(const Launch& launch) {
    // Everything the child needs is prepared before fork: after it, the child
    // only moves descriptors and calls exec.
    std::vector<std::string> args = launch.argv;
    const std::string file = pathOf(args.at(0));
    const std::vector<char*> argv = pointersTo(args);
    Streams streams = openStreams(launch.input, launch.output);
    const auto deadline = std::chrono::steady_clock::now() + launch.deadline;

    const pid_t pid = ::fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        becomeTheProgram(launch, streams, file, argv.data());
    }
    ::setpgid(pid, pid);  // as the child does, whichever of the two runs first
    if (streams.outReader.get() >= 0) {
        streams.out.reset();  // so that the reader sees the end when the child exits
    }

    // A full pipe is read only after the run: read while it runs, it would
    // have room again before the program's first write.
    Outcome outcome;
    Fd fullPipe;
    if (launch.output == Output::FullPipe) {
        fullPipe = std::move(streams.outReader);
    }
    const std::optional<int> status = waitForTheEnd(pid, deadline, streams.outReader, outcome.out);
    if (!status) {
        ::kill(-pid, SIGKILL);
        check(::waitpid(pid, nullptr, 0) == pid, "waitpid");
        ADD_FAILURE() << "the run of `" << commandLine(launch.argv) << "` did not end within "
                      << std::chrono::duration<double>(launch.deadline).count()
                      << " s, and was killed";
        outcome.ending = didNotEnd();
    } else if (WIFEXITED(*status)) {
        outcome.ending = exitedWith(WEXITSTATUS(*status));
    } else {
        outcome.ending = killedBy(WTERMSIG(*status));
    }
    if (launch.output == Output::File) {
        outcome.out = readFromStart(streams.out.get());
    }
    if (fullPipe.get() >= 0) {
        makeNonBlocking(fullPipe.get());
        outcome.out = readAll(fullPipe.get());
    }
    outcome.err = readFromStart(streams.err.get());
    return outcome;
}
