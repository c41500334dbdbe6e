#include "child_process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if __has_include(<pty.h>)
#include <pty.h>  // openpty on Linux
#else
#include <util.h>  // openpty on macOS and the BSDs
#endif

#include <csignal>
#include <cstdlib>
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

// Reads until the writer closes its end. A pseudo-terminal's controlling end
// reports that with EIO rather than end of file, so a failure ends it too.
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

}  // namespace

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
    }
    Fd err = makeTemporaryFile();

    const pid_t pid = ::fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        place(in.get(), STDIN_FILENO);
        place(out.get(), STDOUT_FILENO);
        place(err.get(), STDERR_FILENO);
        sigset_t writeSignals;
        sigemptyset(&writeSignals);
        for (const int number : {SIGPIPE, SIGXFSZ}) {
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

    Outcome outcome;
    if (launch.output == Output::Pipe || launch.output == Output::Terminal) {
        out.reset();  // so that the reader sees the end when the child exits
        outcome.out = readAll(outReader.get());
    }
    int status = 0;
    check(::waitpid(pid, &status, 0) == pid, "waitpid");
    outcome.exited = WIFEXITED(status);
    outcome.exitStatus = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (launch.output == Output::File) {
        outcome.out = readFromStart(out.get());
    }
    outcome.err = readFromStart(err.get());
    return outcome;
}
