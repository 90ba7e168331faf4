#pragma once
// A session clock for tests: its time moves only when the test moves it. A timed wait of the
// worker that no event ends stays where it is, its deadline unreached, until the test releases
// it (the worker's time then jumps to the deadline) or moves the time past it. So a test steps a
// worker through its polls, checks and passes one wait at a time, without sleeping, and every
// step happens at the same virtual time in every run.
//
// Events come before time: a wait returns a signalled event, lowest index first, before it looks
// at its deadline, and a release of a wait that an event has ended meanwhile does nothing. Events
// the test signals go through Signal(), so that a wait seen before the signal is not taken for
// the worker's next one.
//
// Threads: one worker calls Now and WaitForEvents; the test thread calls the rest. The listener
// is called on the worker thread, holding no lock of the clock, each time a new wait begins.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/synch.h"
#include "session/session_clock.h"

class VirtualSessionClock final : public SessionClock
{
public:
    static constexpr uint64_t kNever = UINT64_MAX;
    // Where time starts: not zero, so that a time computed below the start would show.
    static constexpr uint64_t kStart = 1'000'000;

    // One wait of the worker that nothing has ended yet.
    struct Wait
    {
        uint64_t id = 0; // counts from 1, one for each wait the worker began
        uint64_t since = 0; // the time when it began
        uint64_t until = kNever; // its deadline; kNever: it waits for an event only
    };

    VirtualSessionClock()
        : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~VirtualSessionClock() override { CloseHandle(wake_); }
    VirtualSessionClock(const VirtualSessionClock&) = delete;
    VirtualSessionClock& operator=(const VirtualSessionClock&) = delete;

    uint64_t Now() override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }

    DWORD WaitForEvents(DWORD count, const HANDLE* handles, DWORD timeoutMs) override
    {
        if (count == 0 || count >= MAXIMUM_WAIT_OBJECTS || handles == nullptr)
            return WAIT_FAILED;
        std::vector<HANDLE> withWake(handles, handles + count);
        withWake.push_back(wake_);
        std::unique_lock lock(mutex_);
        const uint64_t until = timeoutMs == INFINITE ? kNever : now_ + timeoutMs;
        uint64_t id = 0; // this wait's, once it is known to the test
        // Each round ends on an event (returned) or on a wake-up from the test (looked at again).
        for (;;) {
            const uint64_t signals = signals_;
            lock.unlock();
            const DWORD signalled = WaitForMultipleObjects(count, handles, FALSE, 0);
            lock.lock();
            if (signalled != WAIT_TIMEOUT)
                return Ended(signalled);
            if (signals != signals_)
                continue; // the test signalled meanwhile: look at the events again
            if (id != 0 && released_ == id)
                now_ = std::max(now_, until);
            if (now_ >= until)
                return Ended(WAIT_TIMEOUT);
            const bool begun = !current_ || current_->id != id;
            if (begun) {
                id = ++lastId_;
                current_ = Wait {.id = id, .since = now_, .until = until};
            }
            const std::function<void()> listener = listener_;
            lock.unlock();
            if (begun && listener)
                listener();
            const DWORD woken = WaitForMultipleObjects(count + 1, withWake.data(), FALSE, INFINITE);
            lock.lock();
            if (woken != WAIT_OBJECT_0 + count)
                return Ended(woken);
        }
    }

    // Test thread. Called each time the worker begins a wait that no event ends at once; set
    // before the worker starts.
    void SetListener(std::function<void()> listener)
    {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }

    // The worker's wait, when it is in one that nothing has ended (nor a Signal made doubtful).
    std::optional<Wait> Current()
    {
        std::lock_guard lock(mutex_);
        return current_;
    }

    // Ends wait at its deadline, when it is still the current one: the worker's time becomes its
    // deadline and the wait returns WAIT_TIMEOUT, unless an event came first. A wait for events
    // only has no deadline to reach: nothing happens.
    void Release(const Wait& wait)
    {
        {
            std::lock_guard lock(mutex_);
            if (!current_ || current_->id != wait.id || wait.until == kNever)
                return;
            released_ = wait.id;
        }
        SetEvent(wake_);
    }

    // Moves the time on to at (never back); a wait whose deadline it reaches returns WAIT_TIMEOUT.
    // Also while the worker is busy elsewhere, as time passes during a call that takes long.
    void AdvanceTo(uint64_t at)
    {
        {
            std::lock_guard lock(mutex_);
            now_ = std::max(now_, at);
        }
        SetEvent(wake_);
    }

    // Signals event for the worker. The wait seen so far may end with it, so none is current until
    // the worker has looked at its events again and begun its next wait.
    void Signal(HANDLE event)
    {
        SetEvent(event); // before the count: a worker that sees the new count sees the event
        {
            std::lock_guard lock(mutex_);
            ++signals_;
            current_.reset();
        }
        SetEvent(wake_); // a wait that does not watch event begins again, to be seen anew
    }

private:
    // Under mutex_.
    DWORD Ended(DWORD result)
    {
        current_.reset();
        return result;
    }

    std::mutex mutex_;
    uint64_t now_ = kStart;
    uint64_t lastId_ = 0;
    uint64_t released_ = 0; // the id of the wait the test released last
    uint64_t signals_ = 0; // how many events the test has signalled
    std::optional<Wait> current_;
    std::function<void()> listener_;
    HANDLE wake_;
};
