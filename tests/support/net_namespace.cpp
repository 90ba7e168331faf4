#include "tests/support/net_namespace.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace rd_test {
namespace {

    using Clock = std::chrono::steady_clock;

    int RemainingMs(Clock::time_point deadline)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    std::vector<char*> ArgvPointers(std::vector<std::string>& argv)
    {
        std::vector<char*> out;
        out.reserve(argv.size() + 1);
        for (auto& arg : argv)
            out.push_back(arg.data());
        out.push_back(nullptr);
        return out;
    }

    // Waits for pid for at most timeoutMs; the status, or -1 while it still runs.
    int WaitPid(pid_t pid, int timeoutMs)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                return status;
            if (done < 0 && errno != EINTR)
                return 0; // not our child any more
            if (RemainingMs(deadline) == 0)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::atomic<int> namespaceCounter {0};

} // namespace

std::string NamespaceUnavailableReason()
{
    if (geteuid() != 0)
        return "needs root to create network namespaces (run as root, as CI does)";
    if (!RunCommand({"ip", "-V"}, 3000))
        return "needs the ip tool (iproute2) to create network namespaces";
    return {};
}

std::string OwnNetworkNamespace()
{
    return {};
}

std::string NewNamespaceBase()
{
    return "rdt" + std::to_string(getpid()) + "n" + std::to_string(namespaceCounter.fetch_add(1));
}

std::string BinDir()
{
    const char* dir = std::getenv("RD_BIN_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "bin";
}

bool RunCommand(const std::vector<std::string>& argvIn, int timeoutMs, std::string* output)
{
    std::vector<std::string> argv = argvIn;
    std::vector<char*> args = ArgvPointers(argv);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        // A test that dies (a crash, a ctest time-out) takes its children with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        pollfd p {pipeFds[0], POLLIN, 0};
        int left = RemainingMs(deadline);
        if (left == 0 || poll(&p, 1, left) <= 0)
            break;
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (output != nullptr)
            output->append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = WaitPid(pid, RemainingMs(deadline));
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- ChildProcess ----

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argvIn, const std::string& netns, std::string* error)
{
    Stop();
    endStatus_ = -1;
    std::vector<std::string> argv = argvIn;
    std::vector<char*> args = ArgvPointers(argv);
    std::string nsPath = netns.empty() ? std::string() : "/run/netns/" + netns;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error != nullptr)
            *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        if (error != nullptr)
            *error = std::string("fork: ") + std::strerror(errno);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        // A test that dies (a crash, a ctest time-out) takes its children with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Only async-signal-safe calls from here to exec.
        if (!nsPath.empty()) {
            int fd = open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || setns(fd, CLONE_NEWNET) != 0)
                _exit(126);
        }
        dup2(pipeFds[1], 1);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    pid_ = pid;
    out_ = pipeFds[0];
    pending_.clear();
    lines_.clear();
    return true;
}

bool ChildProcess::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0)
        return true;
    endStatus_ = status;
    pid_ = -1;
    return false;
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            lines_.push_back(line);
            return true;
        }
        if (out_ < 0)
            return false;
        pollfd p {out_, POLLIN, 0};
        int left = RemainingMs(deadline);
        int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            close(out_);
            out_ = -1;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool ChildProcess::WaitForLine(const std::string& text, int timeoutMs, std::string* line)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string next;
    while (ReadLine(next, RemainingMs(deadline))) {
        if (next.find(text) != std::string::npos) {
            if (line != nullptr)
                *line = next;
            return true;
        }
    }
    return false;
}

const std::vector<std::string>& ChildProcess::DrainLines(int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string next;
    while (ReadLine(next, RemainingMs(deadline))) { }
    return lines_;
}

bool ChildProcess::Pause()
{
    return pid_ > 0 && kill(pid_, SIGSTOP) == 0;
}

bool ChildProcess::Resume()
{
    return pid_ > 0 && kill(pid_, SIGCONT) == 0;
}

int ChildProcess::Stop(int timeoutMs)
{
    int status = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        status = WaitPid(pid_, timeoutMs);
        if (status == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        endStatus_ = status;
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
    return status;
}

// ---- IsolatedLoopback ----

IsolatedLoopback::IsolatedLoopback()
{
    if (!NamespaceUnavailableReason().empty())
        return;
    std::string name = NewNamespaceBase() + "lo";
    if (!RunCommand({"ip", "netns", "add", name}, 5000))
        return;
    if (!RunCommand({"ip", "-n", name, "link", "set", "lo", "up"}, 5000)) {
        RunCommand({"ip", "netns", "del", name}, 5000);
        return;
    }
    name_ = name;
}

IsolatedLoopback::~IsolatedLoopback()
{
    if (!name_.empty())
        RunCommand({"ip", "netns", "del", name_}, 5000);
}

// ---- NetNamespaceEntry ----

NetNamespaceEntry::NetNamespaceEntry(const std::string& netns)
{
    if (netns.empty())
        return;
    original_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original_ < 0) {
        error_ = std::string("open /proc/thread-self/ns/net: ") + std::strerror(errno);
        return;
    }
    int target = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (target < 0) {
        error_ = "open /run/netns/" + netns + ": " + std::strerror(errno);
        return;
    }
    if (setns(target, CLONE_NEWNET) != 0)
        error_ = std::string("setns: ") + std::strerror(errno);
    else
        entered_ = true;
    close(target);
}

NetNamespaceEntry::~NetNamespaceEntry()
{
    if (entered_)
        setns(original_, CLONE_NEWNET);
    if (original_ >= 0)
        close(original_);
}

} // namespace rd_test
