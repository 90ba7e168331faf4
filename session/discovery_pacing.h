#pragma once
// When the discovery stage makes its next pass, and when the log says that the search goes on.
// Pure bookkeeping on times given by the caller (milliseconds of one clock: the worker's
// SessionClock, any numbers in a test), so that its rules are tested without waiting.
//
// While nothing has been found, passes follow each other at once (a pass that found nothing
// normally lasts the discovery's 2-second window; one that failed sooner is spaced to
// kMinimumPassMs). Once an interface is known, a pass is made every kListenIntervalMs, so that an
// interface answering later in the session is added to the list. While nothing has been found,
// the search is said to go on kFirstReminderMs after the network came up and then every
// kReminderIntervalMs.
//
// Thread: the session worker's only.

#include <cstdint>

class DiscoveryPacing
{
public:
    static constexpr uint64_t kMinimumPassMs = 1000;
    // Ten seconds: an interface switched on later shows within about as long as a technician
    // takes to look back at the screen; a pass costs one 43-byte request per own address and
    // keeps the worker busy for at most the discovery's 2-second window (a quarter second when
    // the known interfaces answer), so a disconnect is never held long.
    static constexpr uint64_t kListenIntervalMs = 10000;
    static constexpr uint64_t kFirstReminderMs = 10000;
    static constexpr uint64_t kReminderIntervalMs = 60000;
    static constexpr uint64_t kNever = UINT64_MAX;

    // The network came up at now: the first pass is due at once, the first reminder after
    // kFirstReminderMs.
    void Begin(uint64_t now);
    // The connection ended: no pass and no reminder is due any more.
    void End();
    bool Active() const { return active_; }

    // A pass ran from start to end; anyFound: at least one interface is known now.
    void PassMade(uint64_t start, uint64_t end, bool anyFound);

    // When the next pass is due; kNever while not active.
    uint64_t NextPassAt() const { return active_ ? nextPass_ : kNever; }
    // When the next reminder is due; kNever while not active or once an interface is known.
    uint64_t NextReminderAt() const { return active_ && !found_ ? nextReminder_ : kNever; }
    // True when a reminder is due at now; the next one is then due kReminderIntervalMs later.
    bool TakeReminder(uint64_t now);

private:
    bool active_ = false;
    bool found_ = false;
    uint64_t nextPass_ = 0;
    uint64_t nextReminder_ = 0;
};
