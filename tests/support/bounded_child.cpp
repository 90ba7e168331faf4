#include "tests/support/bounded_child.h"

#include <sys/resource.h>

#include "tests/support/subprocess.h"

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
    const bool limited = bounds.dataBytes > 0 && MemoryLimitsApply();
    const rlim_t bytes = bounds.dataBytes;
    SubprocessOptions options;
    options.output = Stream::kInherit;
    Subprocess child;
    const bool started = child.StartFunction(
        [&]() -> int {
            rlimit limit {bytes, bytes};
            if (limited && setrlimit(RLIMIT_DATA, &limit) != 0)
                return 125;
            return body();
        },
        options);
    if (!started)
        return outcome;
    int status = -1;
    if (!child.WaitForExit(bounds.timeoutMs, &status)) {
        child.Kill();
        return outcome;
    }
    outcome.finished = true;
    outcome.exitCode = ExitCodeOf(status);
    outcome.signal = SignalOf(status);
    return outcome;
}

} // namespace rd_test
