#pragma once
// Runs a piece of a test in a child process (a copy of the test process, started through
// subprocess.h) under bounds: a deadline (a call that blocks, say an
// open of a FIFO, fails the check instead of hanging the test) and optionally a limit on the
// child's data memory (a read that would take gigabytes fails the check instead of the machine).
// Linux: call it while the test process has no other threads. Windows (no copies of a process): the body runs on a
// thread, the deadline ends the test program, no memory limit (tests/support/windows/).

#include <cstddef>
#include <functional>
#include <string>

namespace rd_test {

struct ChildBounds
{
    int timeoutMs = 5000;
    // RLIMIT_DATA of the child (heap and private mappings), 0 for none. Sanitizer runtimes map
    // their shadow memory up front, so there the limit is not set (see MemoryLimitsApply()).
    size_t dataBytes = 0;
};

struct ChildOutcome
{
    bool finished = false; // ended within the deadline (else it was killed)
    int exitCode = -1; // when it exited
    int signal = 0; // when a signal ended it (an abort from bad_alloc, say)

    bool Succeeded() const { return finished && signal == 0 && exitCode == 0; }
    // "exit 0", "exit 124 (an exception: out of memory?)", "killed by signal 6", "still running after the deadline"
    std::string Describe() const;
};

// body's return value is the child's exit code (124 when it throws). Every wait is bounded by
// bounds.timeoutMs.
ChildOutcome RunInBoundedChild(const std::function<int()>& body, const ChildBounds& bounds);

// False in sanitizer builds, where a data limit would stop the runtime rather than the code.
bool MemoryLimitsApply();

} // namespace rd_test
