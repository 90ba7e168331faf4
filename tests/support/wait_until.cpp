/*
 * Polls a condition against a steady-clock deadline, asking it before looking at the clock, so
 * even a zero timeout gives it one chance to hold.
 */
#include "tests/support/wait_until.h"

#include <chrono>
#include <thread>

namespace rd_test {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

} // namespace rd_test
