#pragma once
// Where the session worker takes its time and does its waiting: the watch of the local service,
// the polls of a connect attempt, the checks of a connection and the pacing of discovery passes
// all read Now() and block in WaitForEvents(). The program uses System(): GetTickCount64 and
// WaitForMultipleObjects. A test gives the worker a clock of its own whose time moves only when
// the test lets it, so that tables of polls and passes run without waiting for them.
//
// Thread: called by the session worker only (the worker holds no lock while it waits).

#include <cstdint>

#include "platform/win_types.h"

class SessionClock
{
public:
    virtual ~SessionClock() = default;

    // Milliseconds since an arbitrary start, never falling.
    virtual uint64_t Now() = 0;
    // As WaitForMultipleObjects(count, handles, FALSE, timeoutMs): the lowest index signalled,
    // WAIT_TIMEOUT once timeoutMs (INFINITE: never) have passed on this clock, WAIT_FAILED.
    virtual DWORD WaitForEvents(DWORD count, const HANDLE* handles, DWORD timeoutMs) = 0;

    // The system's clock and waits, for the program's life.
    static SessionClock& System();
};
