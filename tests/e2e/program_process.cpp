/*
 * Starts one child process at a time with fork and execv and keeps its PID until the child has
 * been reaped. WaitForExit polls for the end, and Stop builds on it before it resorts to SIGKILL.
 * A positive pid_ means there is a child still to reap, and both ways of reaping reset it.
 */
#include "tests/e2e/program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

ProgramProcess::~ProgramProcess()
{
    Stop();
}

bool ProgramProcess::Start(const std::vector<std::string>& argv, const std::string& logPath)
{
    if (pid_ > 0 || argv.empty())
        return false;
    // execv wants writable char pointers. They point into copy, which must not change afterwards.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    args.reserve(copy.size() + 1);
    for (auto& arg : copy)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // A test that dies (a crash, a ctest time-out) takes its children with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execv(args[0], args.data());
        // _exit skips the test's exit handlers and buffered output, which the child inherited.
        // Start has returned true by then, so a failed execv shows only as exit status 127.
        _exit(127);
    }
    pid_ = pid;
    return true;
}

bool ProgramProcess::WaitForExit(int timeoutMs, int* status)
{
    if (pid_ <= 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int raw = 0;
        pid_t got = waitpid(pid_, &raw, WNOHANG);
        if (got == pid_) {
            // Once reaped, the PID can be given to another process, so it must not be signalled
            // again.
            pid_ = -1;
            if (status != nullptr)
                *status = raw;
            return true;
        }
        if (got < 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool ProgramProcess::Signal(int signalNumber)
{
    // The check on pid_ is essential: kill with -1 would signal every process the user may signal.
    return pid_ > 0 && kill(pid_, signalNumber) == 0;
}

void ProgramProcess::Stop(int timeoutMs)
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    if (WaitForExit(timeoutMs, nullptr))
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
