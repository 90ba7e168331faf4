#include "tests/support/bounded_child.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace rd_test {

std::string ChildOutcome::Describe() const
{
    if (!finished)
        return "still running after the deadline";
    if (signal != 0)
        return "killed by signal " + std::to_string(signal);
    if (exitCode == 124)
        return "exit 124 (an exception: out of memory?)";
    return "exit " + std::to_string(exitCode);
}

bool MemoryLimitsApply()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

ChildOutcome RunInBoundedChild(const std::function<int()>& body, const ChildBounds& bounds)
{
    ChildOutcome outcome;
    const pid_t pid = fork();
    if (pid < 0)
        return outcome;
    if (pid == 0) {
        if (bounds.dataBytes > 0 && MemoryLimitsApply()) {
            rlimit limit {bounds.dataBytes, bounds.dataBytes};
            if (setrlimit(RLIMIT_DATA, &limit) != 0)
                _exit(125);
        }
        // Nothing may leave the child but _exit: an exception reaching the test framework in the
        // child would run the rest of the tests a second time there.
        int code = 124;
        try {
            code = body();
        } catch (...) {
            code = 124;
        }
        _exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bounds.timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    outcome.finished = true;
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}

} // namespace rd_test
