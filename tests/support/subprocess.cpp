// The launcher on Linux: fork, then exec (or the body) in a process group of the child's own.
// Everything the child needs (argument and environment arrays, paths) is made before fork: between
// fork and exec the child of a threaded test may only make async-signal-safe calls.
#include "tests/support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace rd_test {
namespace {

    using Clock = std::chrono::steady_clock;

    int RemainingMs(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    void CloseFd(int& fd)
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }

    std::vector<char*> Pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> out;
        out.reserve(strings.size() + 1);
        for (auto& text : strings)
            out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    }

    // This process's environment with additions ("NAME=value") set on top.
    std::vector<std::string> Environment(const std::vector<std::string>& additions)
    {
        std::vector<std::string> out;
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
            out.emplace_back(*entry);
        for (const std::string& addition : additions) {
            const std::string name = addition.substr(0, addition.find('=') + 1);
            bool replaced = false;
            for (std::string& entry : out)
                if (entry.compare(0, name.size(), name) == 0) {
                    entry = addition;
                    replaced = true;
                }
            if (!replaced)
                out.push_back(addition);
        }
        return out;
    }

    // The descriptors the child's standard streams come from, opened before fork; -1 leaves a
    // stream as it is. The parent's ends of pipes come back in *input and *output.
    struct ChildStreams
    {
        int in = -1;
        int out = -1;
        int err = -1;
        bool errToOut = false;
        std::vector<int> toClose; // the parent closes these after fork

        ~ChildStreams()
        {
            for (int fd : toClose)
                close(fd);
        }
    };

    bool OpenStream(Stream stream, const std::string& file, int direction, int& childFd, int& parentFd,
                    ChildStreams& streams, std::string* error)
    {
        switch (stream) {
        case Stream::kInherit:
        case Stream::kToOutput:
            return true;
        case Stream::kNull:
            childFd = open("/dev/null", direction == 0 ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CLOEXEC);
            break;
        case Stream::kFile:
            childFd = direction == 0 ? open(file.c_str(), O_RDONLY | O_CLOEXEC)
                                     : open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            break;
        case Stream::kPipe: {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0) {
                if (error != nullptr)
                    *error = std::string("pipe: ") + std::strerror(errno);
                return false;
            }
            childFd = direction == 0 ? fds[0] : fds[1];
            parentFd = direction == 0 ? fds[1] : fds[0];
            break;
        }
        }
        if (childFd < 0) {
            if (error != nullptr)
                *error = "open " + (stream == Stream::kNull ? std::string("/dev/null") : file) + ": "
                    + std::strerror(errno);
            return false;
        }
        streams.toClose.push_back(childFd);
        return true;
    }

    // In the child, before exec or the body: only async-signal-safe calls.
    [[noreturn]] void ChildFailed(int code)
    {
        _exit(code);
    }

    void SetUpChild(pid_t parent, const ChildStreams& streams, const char* cwd, const char* netnsPath)
    {
        setpgid(0, 0);
        // A test that dies takes its children with it; one that died already is not waited for.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            ChildFailed(125);
        if (netnsPath != nullptr) {
            const int fd = open(netnsPath, O_RDONLY | O_CLOEXEC);
            if (fd < 0 || setns(fd, CLONE_NEWNET) != 0)
                ChildFailed(126);
        }
        if (streams.in >= 0)
            dup2(streams.in, 0);
        if (streams.out >= 0)
            dup2(streams.out, 1);
        if (streams.errToOut)
            dup2(1, 2);
        else if (streams.err >= 0)
            dup2(streams.err, 2);
        if (cwd != nullptr && chdir(cwd) != 0)
            ChildFailed(120);
    }

} // namespace

Subprocess::~Subprocess()
{
    Stop();
    Close();
}

bool Subprocess::Start(const std::vector<std::string>& argv, const SubprocessOptions& options, std::string* error)
{
    if (argv.empty()) {
        if (error != nullptr)
            *error = "no program to start";
        return false;
    }
    return Launch(&argv, nullptr, options, error);
}

bool Subprocess::StartFunction(const std::function<int()>& body, const SubprocessOptions& options, std::string* error)
{
    return Launch(nullptr, &body, options, error);
}

bool Subprocess::Launch(const std::vector<std::string>* argv, const std::function<int()>* body,
                        const SubprocessOptions& options, std::string* error)
{
    Stop();
    Close();
    status_ = -1;
    output_.clear();
    outputEnded_ = false;

    ChildStreams streams;
    int inputEnd = -1;
    int outputEnd = -1;
    int unused = -1;
    if (!OpenStream(options.input, options.inputFile, 0, streams.in, inputEnd, streams, error)
        || !OpenStream(options.output, options.outputFile, 1, streams.out, outputEnd, streams, error)
        || !OpenStream(options.errors == Stream::kPipe ? Stream::kToOutput : options.errors, options.errorFile, 1,
                       streams.err, unused, streams, error)) {
        CloseFd(inputEnd);
        CloseFd(outputEnd);
        return false;
    }
    streams.errToOut = options.errors == Stream::kToOutput || options.errors == Stream::kPipe;

    std::vector<std::string> args = argv != nullptr ? *argv : std::vector<std::string>();
    std::vector<char*> argPointers = Pointers(args);
    const bool ownEnvironment = !options.environment.empty();
    std::vector<std::string> environment
        = ownEnvironment ? Environment(options.environment) : std::vector<std::string>();
    std::vector<char*> environmentPointers = Pointers(environment);
    char** envp = ownEnvironment ? environmentPointers.data() : environ;
    const std::string netnsPath = options.netns.empty() ? std::string() : "/run/netns/" + options.netns;
    const char* cwd = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        if (error != nullptr)
            *error = std::string("fork: ") + std::strerror(errno);
        CloseFd(inputEnd);
        CloseFd(outputEnd);
        return false;
    }
    if (pid == 0) {
        SetUpChild(parent, streams, cwd, netnsPath.empty() ? nullptr : netnsPath.c_str());
        if (body != nullptr) {
            // Nothing may leave the child but _exit: an exception reaching the test framework in
            // the child would run the rest of the tests a second time there.
            int code = 124;
            try {
                code = (*body)();
            } catch (...) {
                code = 124;
            }
            _exit(code);
        }
        if (options.searchPath)
            execvpe(argPointers[0], argPointers.data(), envp);
        else
            execve(argPointers[0], argPointers.data(), envp);
        _exit(127);
    }
    // Also from this side, so that the group exists before anything signals it.
    setpgid(pid, pid);
    pid_ = pid;
    input_ = inputEnd;
    out_ = outputEnd;
    return true;
}

void Subprocess::Reaped(int status)
{
    status_ = status;
    pid_ = -1;
}

bool Subprocess::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0)
        return true;
    Reaped(done == pid_ ? status : -1);
    return false;
}

bool Subprocess::WaitForExit(int timeoutMs, int* status)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running()) {
        if (RemainingMs(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (status_ == -1)
        return false; // nothing was running
    if (status != nullptr)
        *status = status_;
    return true;
}

bool Subprocess::Signal(int signalNumber)
{
    return Running() && kill(pid_, signalNumber) == 0;
}

int Subprocess::Stop(int timeoutMs)
{
    if (pid_ <= 0)
        return -1;
    if (!Running())
        return status_; // it ended by itself
    kill(-pid_, SIGTERM);
    if (WaitForExit(timeoutMs))
        return status_;
    return Kill();
}

int Subprocess::Kill()
{
    if (pid_ <= 0)
        return -1;
    if (!Running())
        return status_;
    kill(-pid_, SIGKILL);
    int status = 0;
    pid_t done = -1;
    do
        done = waitpid(pid_, &status, 0);
    while (done < 0 && errno == EINTR);
    Reaped(done == pid_ ? status : -1);
    return status_;
}

void Subprocess::Detach()
{
    pid_ = -1;
}

bool Subprocess::WriteInput(const std::string& text)
{
    size_t done = 0;
    while (input_ >= 0 && done < text.size()) {
        const ssize_t n = write(input_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return input_ >= 0;
}

void Subprocess::CloseInput()
{
    CloseFd(input_);
}

bool Subprocess::ReadMore(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (out_ >= 0 && !outputEnded_) {
        pollfd ready {out_, POLLIN, 0};
        const int got = poll(&ready, 1, timeoutMs < 0 ? -1 : RemainingMs(deadline));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            outputEnded_ = true;
            return false;
        }
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    return false;
}

bool Subprocess::OutputWaiting(int timeoutMs) const
{
    if (out_ < 0 || outputEnded_)
        return false;
    pollfd ready {out_, POLLIN, 0};
    return poll(&ready, 1, timeoutMs) == 1 && (ready.revents & (POLLIN | POLLHUP)) != 0;
}

void Subprocess::Close()
{
    CloseFd(input_);
    CloseFd(out_);
}

int ExitCodeOf(int status)
{
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SignalOf(int status)
{
    return status != -1 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace rd_test
