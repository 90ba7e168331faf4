// The bounded runner in the Windows build. Windows cannot copy a running process: the body runs on
// a thread of the test process. The deadline holds; the data-memory limit does not (MemoryLimitsApply() is false
// here). A body still running at the deadline cannot be stopped safely (it uses the caller's
// objects), so the test program says so and ends with 1 at once: the case fails instead of hanging.
#include "tests/support/bounded_child.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace rd_test {

std::string ChildOutcome::Describe() const
{
    if (!finished)
        return "still running after the deadline";
    if (exitCode == 124)
        return "exit 124 (an exception: out of memory?)";
    return "exit " + std::to_string(exitCode);
}

bool MemoryLimitsApply()
{
    return false;
}

ChildOutcome RunInBoundedChild(const std::function<int()>& body, const ChildBounds& bounds)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        int code = 124;
    };
    auto shared = std::make_shared<Shared>();
    std::thread runner([shared, &body] {
        int code = 124;
        try {
            code = body();
        } catch (...) {
            code = 124;
        }
        std::lock_guard lock(shared->mutex);
        shared->code = code;
        shared->done = true;
        shared->ended.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    if (!shared->ended.wait_for(lock, std::chrono::milliseconds(bounds.timeoutMs), [&] { return shared->done; })) {
        std::fprintf(stderr, "a bounded body was still running after %d ms; ending the test program\n",
                     bounds.timeoutMs);
        std::fflush(stderr);
        std::_Exit(1);
    }
    lock.unlock();
    runner.join();
    ChildOutcome outcome;
    outcome.finished = true;
    outcome.exitCode = shared->code;
    return outcome;
}

} // namespace rd_test
