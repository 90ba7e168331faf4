#include "session/discovery_pacing.h"

#include <algorithm>

void DiscoveryPacing::Begin(uint64_t now)
{
    active_ = true;
    found_ = false;
    nextPass_ = now;
    nextReminder_ = now + kFirstReminderMs;
}

void DiscoveryPacing::End()
{
    active_ = false;
    found_ = false;
}

void DiscoveryPacing::PassMade(uint64_t start, uint64_t end, bool anyFound)
{
    if (!active_)
        return;
    found_ = found_ || anyFound;
    nextPass_ = found_ ? end + kListenIntervalMs : std::max(end, start + kMinimumPassMs);
}

bool DiscoveryPacing::TakeReminder(uint64_t now)
{
    if (NextReminderAt() > now)
        return false;
    // A worker held up for longer than an interval says it once, not once per interval missed.
    nextReminder_ += ((now - nextReminder_) / kReminderIntervalMs + 1) * kReminderIntervalMs;
    return true;
}
