// The namespace and child-process helpers in the Windows build, under Wine. The test program runs
// inside a PC namespace of its own with its own Wine server (tests/windows/wine_netns_run.sh puts
// it there and names it in RD_WINE_NETNS); Linux commands and children are started through Wine
// as /bin/sh scripts (unix_side.h) and report through files. Without that namespace every
// namespace test skips with the reason.
#include "tests/support/net_namespace.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "tests/support/windows/unix_side.h"

namespace rd_test {
namespace {

    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;

    std::atomic<int> namespaceCounter {0};

    std::string Script(const std::vector<std::string>& argv)
    {
        std::string script;
        for (const auto& arg : argv)
            script += (script.empty() ? "" : " ") + ShellWord(arg);
        return script;
    }

    std::string UnixFile(const std::string& files, const char* suffix)
    {
        return ShellWord(UnixPath(files + suffix));
    }

    bool Exists(const std::string& path)
    {
        std::error_code ignored;
        return std::filesystem::exists(path, ignored);
    }

    // The shell's $? of the child turned into a status as waitpid reports it: exit code in the
    // second byte, or the signal that ended it in the low bits.
    int WaitStatusFromShell(int shellStatus)
    {
        return shellStatus > 128 ? shellStatus - 128 : (shellStatus & 0xff) << 8;
    }

} // namespace

std::string OwnNetworkNamespace()
{
    const char* own = std::getenv("RD_WINE_NETNS");
    return own != nullptr ? own : "";
}

std::string NamespaceUnavailableReason()
{
    if (OwnNetworkNamespace().empty())
        return "needs root to create network namespaces; under Wine the test program must also run inside one of "
               "its own with its own Wine server (tests/windows/wine_netns_run.sh does that as root)";
    if (!RunCommand({"ip", "-V"}, milliseconds(5000).count()))
        return "needs the ip tool (iproute2) to create network namespaces";
    return {};
}

// Named after the program's own namespace, so that wine_netns_run.sh can delete what a program
// that was ended from outside left behind.
std::string NewNamespaceBase()
{
    const std::string own = OwnNetworkNamespace();
    return (own.empty() ? "rdt" + std::to_string(UnixProcessId()) : own) + "n"
        + std::to_string(namespaceCounter.fetch_add(1));
}

std::string BinDir()
{
    const char* dir = std::getenv("RD_HOST_BIN_DIR");
    return dir != nullptr ? dir : ".";
}

bool RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output)
{
    return RunUnixCommand(Script(argv), milliseconds(timeoutMs), output) == 0;
}

// ---- ChildProcess: a Linux process started by a /bin/sh script that stays beside it ----
// The script starts the child in the background with its output in files_.out (standard error in
// files_.err), writes its PID to files_.pid, waits for it and writes its $? to files_.status. A
// watcher beside it kills the child once this test program has gone, however it ended.

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& netns, std::string* error)
{
    Stop();
    static std::mt19937_64 random {std::random_device {}()};
    files_ = (std::filesystem::temp_directory_path() / ("rd-child-" + std::to_string(random()))).string();
    readOffset_ = 0;
    pending_.clear();
    lines_.clear();
    std::string command = Script(argv);
    if (!netns.empty() && netns != OwnNetworkNamespace())
        command = "ip netns exec " + ShellWord(netns) + " " + command;
    // A process group of the child's own (setsid execs it: a background job leads no group), so
    // that ending it ends what it started, as on Linux.
    command = "setsid " + command;
    const std::string self = std::to_string(UnixProcessId());
    const std::string script = "exec </dev/null >/dev/null 2>&1; cd / && " + command + " > " + UnixFile(files_, ".out")
        + " 2> " + UnixFile(files_, ".err") + " </dev/null & c=$!; echo $c > " + UnixFile(files_, ".pid-tmp") + "; mv "
        + UnixFile(files_, ".pid-tmp") + " " + UnixFile(files_, ".pid") + "; ( while kill -0 " + self
        + " 2>/dev/null && kill -0 $c 2>/dev/null; do sleep 0.2; done; kill -0 " + self
        + " 2>/dev/null || kill -9 -- -$c 2>/dev/null ) </dev/null >/dev/null 2>&1 & wait $c; echo $? > "
        + UnixFile(files_, ".status-tmp") + "; mv " + UnixFile(files_, ".status-tmp") + " "
        + UnixFile(files_, ".status");
    if (!RunUnixScript(script, milliseconds(0), false)) {
        if (error != nullptr)
            *error = "Wine did not start /bin/sh";
        return false;
    }
    const auto deadline = Clock::now() + milliseconds(5000);
    while (Clock::now() < deadline && !Exists(files_ + ".pid"))
        std::this_thread::sleep_for(milliseconds(5));
    std::ifstream in(files_ + ".pid");
    int pid = -1;
    in >> pid;
    if (pid <= 0) {
        if (error != nullptr)
            *error = "the child's PID did not appear";
        return false;
    }
    pid_ = pid;
    return true;
}

bool ChildProcess::Running()
{
    return pid_ > 0 && !Exists(files_ + ".status");
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    const auto deadline = Clock::now() + milliseconds(timeoutMs);
    for (;;) {
        auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines_.push_back(line);
            return true;
        }
        if (files_.empty())
            return false;
        const bool ended = Exists(files_ + ".status"); // before reading: nothing comes after it
        std::ifstream in(files_ + ".out", std::ios::binary);
        if (in) {
            in.seekg(static_cast<std::streamoff>(readOffset_));
            std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            readOffset_ += chunk.size();
            pending_ += chunk;
            if (!chunk.empty())
                continue;
        }
        if (ended || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

bool ChildProcess::WaitForLine(const std::string& text, int timeoutMs, std::string* line)
{
    const auto deadline = Clock::now() + milliseconds(timeoutMs);
    std::string next;
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (!ReadLine(next, left > 0 ? static_cast<int>(left) : 0))
            return false;
        if (next.find(text) != std::string::npos) {
            if (line != nullptr)
                *line = next;
            return true;
        }
    }
}

const std::vector<std::string>& ChildProcess::DrainLines(int timeoutMs)
{
    const auto deadline = Clock::now() + milliseconds(timeoutMs);
    std::string next;
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (!ReadLine(next, left > 0 ? static_cast<int>(left) : 0))
            return lines_;
    }
}

int ChildProcess::Stop(int timeoutMs)
{
    int status = -1;
    if (pid_ > 0) {
        const std::string pid = std::to_string(pid_);
        auto waitForStatus = [&](int ms) {
            const auto deadline = Clock::now() + milliseconds(ms);
            while (Clock::now() < deadline && !Exists(files_ + ".status"))
                std::this_thread::sleep_for(milliseconds(5));
            return Exists(files_ + ".status");
        };
        // The child's process group: the child and what it started.
        if (!Exists(files_ + ".status")) {
            RunUnixCommand("kill -- -" + pid + " 2>/dev/null", milliseconds(5000));
            if (!waitForStatus(timeoutMs)) {
                RunUnixCommand("kill -9 -- -" + pid + " 2>/dev/null", milliseconds(5000));
                waitForStatus(3000);
            }
        }
        std::ifstream in(files_ + ".status");
        int shellStatus = -1;
        if (in >> shellStatus)
            status = WaitStatusFromShell(shellStatus);
        pid_ = -1;
    }
    if (!files_.empty()) {
        std::error_code ignored;
        for (const char* suffix : {".out", ".err", ".pid", ".status"})
            std::filesystem::remove(files_ + suffix, ignored);
        files_.clear();
    }
    return status;
}

bool ChildProcess::Pause()
{
    return pid_ > 0 && RunUnixCommand("kill -STOP " + std::to_string(pid_), milliseconds(5000)) == 0;
}

bool ChildProcess::Resume()
{
    return pid_ > 0 && RunUnixCommand("kill -CONT " + std::to_string(pid_), milliseconds(5000)) == 0;
}

// ---- A Windows program's threads cannot change namespace: only its own counts as entered ----

NetNamespaceEntry::NetNamespaceEntry(const std::string& netns)
{
    if (netns.empty())
        return;
    if (netns == OwnNetworkNamespace())
        entered_ = true;
    else
        error_ = "under Wine a thread cannot move to another network namespace (" + netns
            + "); only the program's own (" + OwnNetworkNamespace() + ") can be used";
}

NetNamespaceEntry::~NetNamespaceEntry() = default;

IsolatedLoopback::IsolatedLoopback() = default;
IsolatedLoopback::~IsolatedLoopback() = default;

} // namespace rd_test
