#pragma once
// Event objects and waits with the Windows semantics the program relies on.
//
// A wait on several handles is one poll() over their descriptors. When several are signalled the
// lowest index is served; an auto-reset event is reset only by the wait that serves it, a
// manual-reset event never by a wait. Any handle of this layer can be waited on: events, threads
// (signalled once the thread has ended) and socket read notifications (see winsock.h).

#include "platform/posix/win_types.h"

struct SECURITY_ATTRIBUTES;

// bManualReset and bInitialState as on Windows; names are not supported and must be null.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Closes any handle of this layer. A thread handle may be closed while the thread still runs.
BOOL CloseHandle(HANDLE handle);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Only wait-any is supported (bWaitAll must be FALSE). Returns WAIT_OBJECT_0 + index of the served
// handle, WAIT_TIMEOUT, or WAIT_FAILED for a bad argument.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL bWaitAll, DWORD milliseconds);
