#include "session/session_clock.h"

#include "platform/synch.h"
#include "platform/thread.h"

namespace {

class SystemSessionClock final : public SessionClock
{
public:
    uint64_t Now() override { return GetTickCount64(); }
    DWORD WaitForEvents(DWORD count, const HANDLE* handles, DWORD timeoutMs) override
    {
        return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    }
};

} // namespace

SessionClock& SessionClock::System()
{
    static SystemSessionClock clock;
    return clock;
}
