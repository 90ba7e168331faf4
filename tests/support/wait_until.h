#pragma once
// The one bounded wait of the tests, the soak and the whole-program benchmarks: polls a condition
// until it holds or the time is up. Any thread.

#include <functional>

namespace rd_test {

// Calls done() until it returns true or timeoutMs have passed, sleeping pollMs between calls
// (done() is called at least once, and once more at the deadline). Returns done()'s last answer.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 100);

} // namespace rd_test
