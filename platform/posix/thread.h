#pragma once
// Threads with a handle that can be waited on, as CreateThread gives them.

#include "platform/posix/win_types.h"

struct SECURITY_ATTRIBUTES;
using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID);

// The thread starts at once (creation flags must be 0). The handle is signalled when the thread
// procedure has returned; close it with CloseHandle.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId);

// The exit code of an ended thread; STILL_ACTIVE while it runs.
constexpr DWORD STILL_ACTIVE = 259;
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

void Sleep(DWORD milliseconds);

// Ends the process at once with exitCode, the other threads with it, as Windows does: standard
// output and error are flushed, nothing else of the process's clean-up runs.
[[noreturn]] void ExitProcess(UINT exitCode);

// Milliseconds of a monotonic clock, as GetTickCount64.
uint64_t GetTickCount64();
