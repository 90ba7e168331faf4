#pragma once
// A session window for tests: records every log append and button change the worker makes, runs
// the worker thread, and lets the test wait for what it expects, or hold the worker at a log line.
//
// On WorkerTime::kVirtual the worker runs on a VirtualSessionClock: its time stands still unless
// the test waits (WaitFor and what is built on it, RunFor), and then moves from one of the
// worker's timed waits to its deadline, one at a time, until what the test waits for is there or
// the worker would wait beyond the time given. The timeout of WaitFor is then the worker's time;
// what takes real time meanwhile (calls to a stand-in, discovery passes on sockets) is bounded by
// that timeout plus kRealSlack. On WorkerTime::kSystem (the default) the worker uses the system's
// clock and every timeout is real.
//
// Thread: the worker calls the SessionWindowSide operations on its thread; the test thread reads
// the records through the accessors, which lock.

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/synch.h"
#include "platform/thread.h"
#include "session/session_window_side.h"
#include "session/session_worker.h"
#include "session/session_worker_stop.h"
#include "tests/session/virtual_session_clock.h"
#include "tests/support/thread_meter.h"

struct LogEntry
{
    std::wstring text;
    int severity = 0;
    bool operator==(const LogEntry&) const = default;
};

// One button change: "btn_connect" / "btn_disconnect" with its state; focus marks the start-up
// variant that gives the focus and does not show the window.
struct ButtonChange
{
    std::wstring name;
    bool enabled = false;
    bool focus = false;
    bool operator==(const ButtonChange&) const = default;
};

// Where the worker of a RecordingSessionWindow takes its time.
enum class WorkerTime {
    kSystem,
    kVirtual,
};

class RecordingSessionWindow : public SessionWindowSide
{
public:
    // Real time a virtual wait may take beyond its virtual timeout: calls to a stand-in that
    // hangs end at their deadline of a few seconds.
    static constexpr std::chrono::seconds kRealSlack {10};

    explicit RecordingSessionWindow(WorkerTime time = WorkerTime::kSystem)
        : virtualTime_(time == WorkerTime::kVirtual)
    {
        if (!virtualTime_)
            return;
        workerClock = &clock_;
        clock_.SetListener([this] {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        });
    }
    ~RecordingSessionWindow() override { StopWorker(std::chrono::seconds(30)); }
    RecordingSessionWindow(const RecordingSessionWindow&) = delete;
    RecordingSessionWindow& operator=(const RecordingSessionWindow&) = delete;

    // The worker's clock on WorkerTime::kVirtual.
    VirtualSessionClock& Clock() { return clock_; }

    void SessionLog(const wchar_t* text, int severity) override
    {
        {
            std::lock_guard lock(mutex_);
            NoteWorkerThread();
            log_.push_back({text, severity});
            changed_.notify_all();
        }
        HoldIfAsked(text);
    }
    void SetButtonEnabled(const wchar_t* name, bool state) override
    {
        std::lock_guard lock(mutex_);
        NoteWorkerThread();
        buttons_.push_back({name, state, false});
        changed_.notify_all();
    }
    void EnableButtonWithFocus(const wchar_t* name) override
    {
        std::lock_guard lock(mutex_);
        NoteWorkerThread();
        buttons_.push_back({name, true, true});
        changed_.notify_all();
    }
    void NetworkNumberKnown(const std::wstring& number) override
    {
        std::lock_guard lock(mutex_);
        NoteWorkerThread();
        knownNumbers_.push_back(number);
    }
    std::vector<std::wstring> KnownNumbers()
    {
        std::lock_guard lock(mutex_);
        return knownNumbers_;
    }

    // One ShowInterfaces report: the list and the index of the chat's interface.
    struct InterfaceReport
    {
        std::vector<FoundInterface> interfaces;
        size_t chatWith = kNoInterface;
        bool operator==(const InterfaceReport&) const = default;
    };
    void ShowInterfaces(const std::vector<FoundInterface>& interfaces, size_t chatWith) override
    {
        std::lock_guard lock(mutex_);
        NoteWorkerThread();
        interfaceReports_.push_back({interfaces, chatWith});
        changed_.notify_all();
    }
    std::vector<InterfaceReport> InterfaceReports()
    {
        std::lock_guard lock(mutex_);
        return interfaceReports_;
    }
    // Waits until a report satisfies done (within timeout); true when one did.
    bool WaitForInterfaces(std::chrono::milliseconds timeout, const std::function<bool(const InterfaceReport&)>& done)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return !interfaceReports_.empty() && done(interfaceReports_.back()); });
    }

    // Starts the worker as the session window does on "windowinit": the thread, then initEvent.
    void StartWorker()
    {
        worker_ = CreateThread(nullptr, 0, SessionWorker, static_cast<SessionWindowSide*>(this), 0, nullptr);
        Signal(initEvent);
    }

    // Sets quitEvent and waits for the worker at most timeout; true when it ended in time.
    bool StopWorker(std::chrono::milliseconds timeout)
    {
        if (worker_ == nullptr)
            return true;
        SetEvent(quitEvent);
        bool ended = WaitForSingleObject(worker_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
        if (ended) {
            CloseHandle(worker_);
            worker_ = nullptr;
        }
        return ended;
    }

    // Stops the worker as the session window does: StopSessionWorker with its deadline. True when
    // the worker ended; false when it still ran (the networks were then left from this thread, and
    // StopWorker or the destructor waits for it later).
    bool StopWorkerWithDeadline(std::chrono::milliseconds deadline)
    {
        if (!StopSessionWorker(*this, worker_, deadline))
            return false;
        worker_ = nullptr;
        return true;
    }

    // True when the worker thread has ended by itself within timeout.
    bool WorkerEnded(std::chrono::milliseconds timeout)
    {
        return worker_ == nullptr || WaitForSingleObject(worker_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
    }

    void Connect(const wchar_t* number)
    {
        networkId = number;
        Signal(connectEvent);
    }

    // Signals one of the worker's events, as the window does on a click (see
    // VirtualSessionClock::Signal for why a test on virtual time signals through the clock).
    void Signal(HANDLE event)
    {
        if (virtualTime_)
            clock_.Signal(event);
        else
            SetEvent(event);
    }

    std::vector<LogEntry> Log()
    {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::vector<ButtonChange> Buttons()
    {
        std::lock_guard lock(mutex_);
        return buttons_;
    }

    // Waits until the records satisfy done or timeout passes (on virtual time: the worker's time,
    // see above); true when they did.
    bool WaitFor(std::chrono::milliseconds timeout,
                 const std::function<bool(const std::vector<LogEntry>&, const std::vector<ButtonChange>&)>& done)
    {
        std::unique_lock lock(mutex_);
        if (!virtualTime_)
            return changed_.wait_for(lock, timeout, [&] { return done(log_, buttons_); });
        const uint64_t until = clock_.Now() + static_cast<uint64_t>(timeout.count());
        const auto realEnd = std::chrono::steady_clock::now() + timeout + kRealSlack;
        uint64_t stepped = 0; // the id of the wait released last
        for (;;) {
            std::optional<VirtualSessionClock::Wait> wait;
            const bool moved = changed_.wait_until(lock, realEnd, [&] {
                wait = clock_.Current();
                return done(log_, buttons_) || (wait && wait->id != stepped);
            });
            if (done(log_, buttons_))
                return true;
            // The worker waits beyond the time given (nothing will change before), or it was busy
            // past the real bound.
            if (!moved || wait->until > until)
                return false;
            stepped = wait->id;
            clock_.Release(*wait);
        }
    }

    // On virtual time: waits (real time, at most realTimeout) until the worker is in a wait other
    // than the one numbered after, and returns it; nothing when it was not within realTimeout.
    std::optional<VirtualSessionClock::Wait> WorkerWait(std::chrono::milliseconds realTimeout, uint64_t after = 0)
    {
        std::unique_lock lock(mutex_);
        std::optional<VirtualSessionClock::Wait> wait;
        changed_.wait_for(lock, realTimeout, [&] {
            wait = clock_.Current();
            return wait && wait->id != after;
        });
        return wait && wait->id != after ? wait : std::nullopt;
    }

    // On virtual time: lets duration pass for the worker, stepping it through every timed wait
    // that ends within it, and returns with the worker waiting beyond it. False when the worker
    // was busy past duration plus kRealSlack of real time (the time is moved on all the same). On
    // the system's clock: sleeps for duration.
    bool RunFor(std::chrono::milliseconds duration)
    {
        if (!virtualTime_) {
            std::this_thread::sleep_for(duration);
            return true;
        }
        const uint64_t until = clock_.Now() + static_cast<uint64_t>(duration.count());
        WaitFor(duration, [](const auto&, const auto&) { return false; });
        const bool waiting = clock_.Current().has_value();
        clock_.AdvanceTo(until);
        return waiting;
    }
    // Waits for a change of the named button to state, counting from change index from.
    bool WaitForButton(const wchar_t* name, bool state, std::chrono::milliseconds timeout, size_t from = 0)
    {
        return WaitFor(timeout, [&](const auto&, const auto& buttons) {
            for (size_t i = from; i < buttons.size(); ++i) {
                if (buttons[i].name == name && buttons[i].enabled == state)
                    return true;
            }
            return false;
        });
    }

    // Holds the worker inside its next log append whose text begins with prefix (after recording
    // it), until ReleaseWorker(): while it is held the worker waits on none of its events, so that
    // the test can signal several of them before the worker's next wait begins.
    void HoldWorkerAt(std::wstring prefix)
    {
        std::lock_guard lock(holdMutex_);
        holdPrefix_ = std::move(prefix);
        held_ = false;
    }
    // True once the worker is held (within timeout).
    bool WaitUntilWorkerHeld(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(holdMutex_);
        return holdChanged_.wait_for(lock, timeout, [this] { return held_; });
    }
    void ReleaseWorker()
    {
        std::lock_guard lock(holdMutex_);
        holdPrefix_.clear();
        holdChanged_.notify_all();
    }

    // CPU time the worker thread has used so far; zero before it made its first report.
    std::chrono::nanoseconds WorkerCpuTime()
    {
        std::lock_guard lock(mutex_);
        return workerMeter_.CpuTime();
    }

    // How often the worker thread has gone to sleep and woken so far (voluntary context switches);
    // a worker idle in its wait adds none. -1 before its first report or when unreadable (always
    // on Windows, which keeps no such count).
    long WorkerWakeups()
    {
        std::lock_guard lock(mutex_);
        return workerMeter_.Wakeups();
    }

private:
    // On the worker thread, without mutex_ (the test reads the records while the worker is held).
    // Bounded: a test that never releases fails on its own, the worker goes on after 30 s.
    void HoldIfAsked(const wchar_t* text)
    {
        std::unique_lock lock(holdMutex_);
        if (holdPrefix_.empty() || std::wstring_view(text).substr(0, holdPrefix_.size()) != holdPrefix_)
            return;
        held_ = true;
        holdChanged_.notify_all();
        holdChanged_.wait_for(lock, std::chrono::seconds(30), [this] { return holdPrefix_.empty(); });
    }

    // Called under mutex_ on the worker thread.
    void NoteWorkerThread() { workerMeter_.NoteCurrentThread(); }

    const bool virtualTime_;
    VirtualSessionClock clock_; // the worker's on WorkerTime::kVirtual; unused otherwise
    HANDLE worker_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<LogEntry> log_;
    std::vector<ButtonChange> buttons_;
    std::vector<std::wstring> knownNumbers_;
    std::vector<InterfaceReport> interfaceReports_;
    rd_test::ThreadMeter workerMeter_;
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    std::wstring holdPrefix_;
    bool held_ = false;
};
