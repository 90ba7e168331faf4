#pragma once
// The single-instance test's second process (instance_lock_helper), started through the launcher
// (tests/support/subprocess.h) in both builds: RunHelper(mode, name) runs it to its end and gives
// its exit code; a Holder keeps one running that holds the name until its input closes (End) or it
// is killed (Kill), and reports "held" or "refused". Every wait is bounded: a helper that has not
// ended or answered after 30 s is ended and counts as not run.

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <string>

#include "tests/support/subprocess.h"

namespace rd_test {

constexpr int kHelperWaitMs = 30000;

inline int ProcessId()
{
#ifdef _WIN32
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(getpid());
#endif
}

// Runs the helper in MODE for NAME to its end; its exit code, -1 when it could not run or end.
inline int RunHelper(const char* mode, const std::string& name)
{
    SubprocessOptions options;
    options.input = Stream::kNull;
    options.output = Stream::kInherit;
    const Completion done = RunToEnd({RD_INSTANCE_LOCK_HELPER, mode, name}, kHelperWaitMs, options);
    return done.ended ? done.exitCode : -1;
}

// A helper process that holds the lock until its input closes or it is killed.
class Holder
{
public:
    explicit Holder(const std::string& name)
    {
        SubprocessOptions options;
        options.input = Stream::kPipe;
        helper_.Start({RD_INSTANCE_LOCK_HELPER, "hold", name}, options);
    }
    // "held" or "refused", once the helper has tried; "" when it said nothing in time.
    std::string Report()
    {
        if (!helper_.WaitForOutput("\n", kHelperWaitMs))
            return "";
        std::string text = helper_.Output().substr(0, helper_.Output().find('\n'));
        while (!text.empty() && text.back() == '\r')
            text.pop_back();
        return text;
    }
    void End()
    {
        helper_.CloseInput();
        if (!helper_.WaitForExit(kHelperWaitMs))
            helper_.Kill();
    }
    void Kill() { helper_.Kill(); }

private:
    Subprocess helper_;
};

} // namespace rd_test
