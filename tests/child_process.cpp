#include "child_process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if __has_include(<pty.h>)
#include <pty.h>  // openpty on Linux
#else
#include <util.h>  // openpty on macOS and the BSDs
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;

    // Takes `raw` over, moved above the standard descriptors (which the child
    // rearranges) and marked to close on exec (so the child inherits only
    // what it is given).
    explicit Fd(int raw) {
        check(raw >= 0, "open");
        fd_ = ::fcntl(raw, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(raw);
        check(fd_ >= 0, "fcntl");
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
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

std::pair<Fd, Fd> makePipe() {
    int ends[2];
    check(::pipe(ends) == 0, "pipe");
    return {Fd(ends[0]), Fd(ends[1])};
}

// An anonymous temporary file, open for reading and writing.
Fd makeTemporaryFile() {
    std::string path = temporaryPath("stream");
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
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

// Reads until the writer closes its end, or, where reading does not wait,
// until nothing is left. A pseudo-terminal's controlling end reports its end
// with EIO rather than end of file, so a failure ends it too.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::string readFromStart(int fd) {
    check(::lseek(fd, 0, SEEK_SET) == 0, "lseek");
    return readAll(fd);
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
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
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

// In the child, between fork and exec: puts `from` on descriptor `to`, or
// leaves `to` closed when `from` is negative. Every other descriptor of this
// process closes on exec.
void place(int from, int to) {
    if (from < 0) {
        ::close(to);
    } else if (::dup2(from, to) < 0) {
        ::_exit(126);
    }
}

// A pipe whose write end is non-blocking, filled to the last byte, so that
// the next write to it fails with EAGAIN. The flag belongs to the open pipe,
// so the child's descriptor 1 is non-blocking too.
std::pair<Fd, Fd> makeFullPipe() {
    auto ends = makePipe();
    const int writer = ends.second.get();
    check(::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) | O_NONBLOCK) == 0, "fcntl");
    // Large writes first, then single bytes for whatever room is left.
    const std::string chunk(4096, pipeFiller);
    for (std::size_t size : {chunk.size(), std::size_t{1}}) {
        while (::write(writer, chunk.data(), size) > 0) {
        }
        check(errno == EAGAIN, "filling a pipe");
    }
    return ends;
}

// Reads what a pipe holds now, without waiting for more.
std::string readWithoutWaiting(int fd) {
    check(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "fcntl");
    return readAll(fd);
}

// A byte is written to this pipe whenever a child of this process ends, so
// that poll() can wait at once for a child's end, for its output and for the
// deadline.
int childEndedWriter = -1;

extern "C" void onChildEnded(int /*signal*/) {
    const int saved = errno;
    const char byte = 0;
    (void)::write(childEndedWriter, &byte, 1);
    errno = saved;
}

int childEndedReader() {
    static const Fd reader = [] {
        auto ends = makePipe();
        for (const Fd& end : {std::cref(ends.first), std::cref(ends.second)}) {
            check(::fcntl(end.get(), F_SETFL, O_NONBLOCK) == 0, "fcntl");
        }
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

// The command as a test names it: its words, each of the long ones cut short.
std::string commandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& word : argv) {
        line += (line.empty() ? "" : " ") +
                (word.size() <= 80
                     ? word
                     : word.substr(0, 20) + "... (" + std::to_string(word.size()) + " bytes)");
    }
    return line;
}

}  // namespace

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
    std::vector<std::string> env;
    if (launch.environment == Environment::Inherited) {
        for (char** e = environ; *e != nullptr; ++e) {
            env.emplace_back(*e);
        }
    }
    const std::string file = pathOf(args.at(0));
    std::vector<char*> argv = pointersTo(args);
    std::vector<char*> envp = pointersTo(env);

    Fd in;
    Fd inWriter;
    switch (launch.input) {
    case Input::Empty:
        in = Fd(::open("/dev/null", O_RDONLY));
        break;
    case Input::Closed:
        break;
    case Input::UnreadPipe: {
        auto ends = makePipe();
        in = std::move(ends.first);
        inWriter = std::move(ends.second);
        const std::string data = "input that the program never reads\n";
        check(
            ::write(inWriter.get(), data.data(), data.size()) == static_cast<ssize_t>(data.size()),
            "write");
        break;
    }
    }

    Fd out;
    Fd outReader;
    switch (launch.output) {
    case Output::File:
        out = makeTemporaryFile();
        break;
    case Output::Pipe: {
        auto ends = makePipe();
        outReader = std::move(ends.first);
        out = std::move(ends.second);
        break;
    }
    case Output::Terminal: {
        auto ends = makeTerminal();
        outReader = std::move(ends.first);
        out = std::move(ends.second);
        break;
    }
    case Output::Closed:
        break;
    case Output::DevFull:
        out = Fd(::open("/dev/full", O_WRONLY));
        break;
    case Output::BrokenPipe: {
        auto ends = makePipe();
        out = std::move(ends.second);  // the read end closes here
        break;
    }
    case Output::FullPipe: {
        auto ends = makeFullPipe();
        outReader = std::move(ends.first);
        out = std::move(ends.second);
        break;
    }
    }
    Fd err = makeTemporaryFile();
    const int childEnded = childEndedReader();

    const pid_t pid = ::fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        // A process group of its own, so that the deadline ends whatever it
        // starts too (an emulator's helpers).
        ::setpgid(0, 0);
        place(in.get(), STDIN_FILENO);
        place(out.get(), STDOUT_FILENO);
        place(err.get(), STDERR_FILENO);
        sigset_t writeSignals;
        sigemptyset(&writeSignals);
        for (const int number : {SIGPIPE, SIGXFSZ, SIGCHLD}) {
            std::signal(number, SIG_DFL);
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
        ::execve(file.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // as the child does, whichever of the two runs first
    if (outReader.get() >= 0) {
        out.reset();  // so that the reader sees the end when the child exits
    }

    // Until the child has ended and, where this process reads its output as it
    // comes, the output has ended too; or until the deadline.
    Outcome outcome;
    const bool readWhileRunning =
        launch.output == Output::Pipe || launch.output == Output::Terminal;
    const auto deadline = std::chrono::steady_clock::now() + launch.deadline;
    int status = 0;
    bool ended = false;
    while (!ended || (readWhileRunning && outReader.get() >= 0)) {
        if (!ended) {
            const pid_t waited = ::waitpid(pid, &status, WNOHANG);
            check(waited >= 0, "waitpid");
            ended = waited == pid;
            if (ended) {
                continue;
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd watched[] = {{childEnded, POLLIN, 0},
                            {readWhileRunning ? outReader.get() : -1, POLLIN, 0}};
        if (::poll(watched, 2, static_cast<int>(left.count())) < 0) {
            check(errno == EINTR, "poll");
            continue;
        }
        if (watched[0].revents != 0) {
            readAll(childEnded);  // it holds a byte for each child that ended
        }
        if (watched[1].revents != 0) {
            // A pseudo-terminal's controlling end reports the end of the
            // output with EIO rather than end of file.
            char buffer[4096];
            const ssize_t n = ::read(outReader.get(), buffer, sizeof buffer);
            if (n > 0) {
                outcome.out.append(buffer, static_cast<std::size_t>(n));
            } else {
                outReader.reset();
            }
        }
    }
    if (!ended) {
        ::kill(-pid, SIGKILL);
        check(::waitpid(pid, &status, 0) == pid, "waitpid");
        ADD_FAILURE() << "the run of `" << commandLine(launch.argv) << "` did not end within "
                      << std::chrono::duration<double>(launch.deadline).count()
                      << " s, and was killed";
        outcome.ending = didNotEnd();
    } else if (WIFEXITED(status)) {
        outcome.ending = exitedWith(WEXITSTATUS(status));
    } else {
        outcome.ending = killedBy(WTERMSIG(status));
    }
    if (launch.output == Output::File) {
        outcome.out = readFromStart(out.get());
    }
    if (launch.output == Output::FullPipe) {
        outcome.out = readWithoutWaiting(outReader.get());
    }
    outcome.err = readFromStart(err.get());
    return outcome;
}
