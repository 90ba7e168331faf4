#include "tests/support/net_namespace.h"

#include "tests/support/subprocess.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace rd_test {
namespace {

    using Clock = std::chrono::steady_clock;

    int RemainingMs(Clock::time_point deadline)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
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

bool RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output)
{
    SubprocessOptions options = CapturedOutput();
    options.searchPath = true;
    const Completion done = RunToEnd(argv, timeoutMs, options);
    if (output != nullptr)
        output->append(done.output);
    return done.Succeeded();
}

// ---- ChildProcess ----

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& netns, std::string* error)
{
    Stop();
    endStatus_ = -1;
    readOffset_ = 0;
    pending_.clear();
    lines_.clear();
    SubprocessOptions options;
    options.netns = netns;
    if (!process_.Start(argv, options, error))
        return false;
    pid_ = process_.Pid();
    return true;
}

bool ChildProcess::Running()
{
    if (pid_ <= 0)
        return false;
    if (process_.Running())
        return true;
    endStatus_ = process_.Status();
    pid_ = -1;
    return false;
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (readOffset_ < process_.Output().size()) {
            pending_ += process_.Output().substr(readOffset_);
            readOffset_ = process_.Output().size();
        }
        auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            lines_.push_back(line);
            return true;
        }
        if (!process_.ReadMore(RemainingMs(deadline)))
            return false;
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
    return pid_ > 0 && process_.Signal(SIGSTOP);
}

bool ChildProcess::Resume()
{
    return pid_ > 0 && process_.Signal(SIGCONT);
}

int ChildProcess::Stop(int timeoutMs)
{
    int status = -1;
    if (pid_ > 0) {
        status = process_.Stop(timeoutMs);
        pid_ = -1;
        endStatus_ = status;
    }
    process_.Close();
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
