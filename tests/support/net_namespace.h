#pragma once
// Test support for network tests: child processes, and private network namespaces joined by a veth
// pair; used by tests, never by the program. On Linux the test makes both namespaces. In the
// Windows build under Wine the test program already runs inside a PC namespace of its own, with
// its own Wine server (Wine's server holds the sockets), made by tests/windows/wine_netns_run.sh:
// it makes only the remote side, joined to its own namespace, and its children are Linux
// processes started through Wine.
//
// Typical use in a test:
//     if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
//         GTEST_SKIP() << why;
//     rd_test::NetNamespacePair net;
//     ASSERT_TRUE(net.Create(&error)) << error;
//     auto& vci = net.Start(net.remote(), {bin + "/vci-standin", "--addr", "10.147.17.20/24"});
//     ASSERT_TRUE(vci.WaitForLine("listening", 3000));
//     rd_test::NetNamespaceEntry inside(net.pc());   // this thread's sockets now live in the PC namespace
//
// Nothing here is thread-safe; use each object from one thread. Every wait is bounded by its timeout.

#include <sys/types.h>

#include <list>
#include <string>
#include <vector>

#include "tests/support/subprocess.h"

namespace rd_test {

// Empty when this process may create network namespaces (root and the `ip` tool present; under
// Wine also a PC namespace of its own), else a one-line reason such as "needs root to create
// network namespaces", meant for GTEST_SKIP().
std::string NamespaceUnavailableReason();

// The network namespace this process was started in when it is one of its own, which a pair then
// uses as its PC side (under Wine: the one made for the test program); empty on Linux.
std::string OwnNetworkNamespace();

// A name prefix for new namespaces that no other process on this machine uses ("rdt<pid>n<k>").
std::string NewNamespaceBase();

// Directory of the built executables (RD_BIN_DIR, which every registered test gets), or "bin".
std::string BinDir();

// A child process started without a shell through the launcher (subprocess.h), optionally inside a
// named network namespace, with its standard output on a pipe (standard error is inherited), read
// as lines. Stopped by PID (its process group) when destroyed. A child
// that writes much must be read (ReadLine/DrainLines): a full pipe (64 KiB) blocks it. Under Wine
// the child is a Linux process, its output goes to a file (standard error to another), and line
// ends CR LF read as LF.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // argv[0] is the program's path. With netns non-empty the child enters /run/netns/NETNS first.
    bool Start(const std::vector<std::string>& argv, const std::string& netns = {}, std::string* error = nullptr);
    pid_t Pid() const { return pid_; }
    // False once the child has ended; its waitpid status is then in EndStatus() and nothing is
    // signalled by that PID any more (another process may have it by then).
    bool Running();
    int EndStatus() const { return endStatus_; }

    // The next line of standard output (without its line feed), waiting at most timeoutMs.
    // False on time-out or when the child closed its output.
    bool ReadLine(std::string& line, int timeoutMs);
    // Reads lines until one contains text (returned in *line) or timeoutMs has passed in total.
    bool WaitForLine(const std::string& text, int timeoutMs, std::string* line = nullptr);
    // Every line read so far, in order.
    const std::vector<std::string>& Lines() const { return lines_; }
    // Reads whatever further lines arrive within timeoutMs, then returns lines().
    const std::vector<std::string>& DrainLines(int timeoutMs);

    // SIGTERM, then SIGKILL after timeoutMs; returns the exit status as waitpid reports it, or -1
    // when nothing was running. Safe to call twice.
    int Stop(int timeoutMs = 2000);

    // Holds the child still (SIGSTOP) and lets it go on (SIGCONT); true when the signal was sent.
    bool Pause();
    bool Resume();

private:
    pid_t pid_ = -1;
    int endStatus_ = -1;
    Subprocess process_; // on Linux: the child
    std::string pending_;
    std::vector<std::string> lines_;
    std::string files_; // under Wine: the base name of the child's PID, output and status files
    size_t readOffset_ = 0; // how much of the output (under Wine: of the output file) has been read
};

// Two fresh namespaces, unique to this process ("rdt<pid>n<k>pc" and "rdt<pid>n<k>vci"), joined by a
// veth pair: zt0 in the PC namespace with 10.147.17.5/24, eth0 in the remote namespace with
// 10.147.17.20/24; multicast on at both ends, a 224.0.0.0/4 route on each, lo up in both.
// The destructor stops every process started through Start() and deletes both namespaces. Where
// the process has a namespace of its own (OwnNetworkNamespace), that one is the PC side: it is
// kept, and the links the pair added to it are deleted instead.
class NetNamespacePair
{
public:
    static constexpr const char* kPcAddress = "10.147.17.5";
    static constexpr const char* kRemoteAddress = "10.147.17.20";
    static constexpr const char* kPcInterface = "zt0";
    static constexpr const char* kRemoteInterface = "eth0";

    NetNamespacePair() = default;
    NetNamespacePair(const NetNamespacePair&) = delete;
    NetNamespacePair& operator=(const NetNamespacePair&) = delete;
    ~NetNamespacePair();

    bool Create(std::string* error = nullptr);
    const std::string& Pc() const { return pc_; }
    const std::string& Remote() const { return remote_; }

    // Adds one more remote namespace ("...vci2", "...vci3", ...) joined to the PC namespace by its
    // own veth pair: pcInterface with pcCidr on the PC side, eth0 with remoteCidr in the new
    // namespace, set up like the first pair. Returns its name, or "" on failure.
    std::string AddRemote(const std::string& pcInterface, const std::string& pcCidr, const std::string& remoteCidr,
                          std::string* error = nullptr);

    // Runs `ip -n NETNS args...` (e.g. {"addr", "add", "10.147.17.6/24", "dev", "zt0"}); true on exit 0.
    bool Ip(const std::string& netns, const std::vector<std::string>& args, std::string* error = nullptr);

    // Starts a process inside netns; the pair owns it and stops it before the namespaces go.
    // Check the result's pid() (> 0 when it started).
    ChildProcess& Start(const std::string& netns, const std::vector<std::string>& argv);
    // An owned process not started yet (start it with its own Start()); stopped like the others.
    ChildProcess& NewProcess();

private:
    void Destroy();
    std::string pc_;
    bool ownPc_ = false; // pc_ is this process's own namespace: not deleted
    std::vector<std::string> pcLinks_; // links added to pc_, deleted when it is kept
    std::string remote_;
    std::vector<std::string> extraRemotes_;
    std::list<ChildProcess> processes_;
};

// Moves the calling thread into a named network namespace for its lifetime, then back (an empty
// name leaves the thread where it is). Sockets created meanwhile stay in the namespace they were
// created in. Under Wine no thread can move: only the process's own namespace can be "entered".
class NetNamespaceEntry
{
public:
    explicit NetNamespaceEntry(const std::string& netns);
    NetNamespaceEntry(const NetNamespaceEntry&) = delete;
    NetNamespaceEntry& operator=(const NetNamespaceEntry&) = delete;
    ~NetNamespaceEntry();
    bool Entered() const { return entered_; }
    const std::string& Error() const { return error_; }

private:
    int original_ = -1;
    bool entered_ = false;
    std::string error_;
};

// A namespace of its own with only an up loopback interface, so that loopback tests on fixed ports
// meet no other test run on this machine. Without root, name() is empty and such tests use the
// host's loopback (keep them under a ctest RESOURCE_LOCK). Deleted with the object.
class IsolatedLoopback
{
public:
    IsolatedLoopback();
    IsolatedLoopback(const IsolatedLoopback&) = delete;
    IsolatedLoopback& operator=(const IsolatedLoopback&) = delete;
    ~IsolatedLoopback();
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// Runs a command (argv[0] looked up in PATH) and waits for it at most timeoutMs; true on exit 0.
// Its output is collected into *output when given.
bool RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr);

} // namespace rd_test
