#pragma once
// Event objects and waits with the Windows semantics the program relies on (CreateEventW,
// SetEvent, ResetEvent, CloseHandle, WaitForSingleObject, WaitForMultipleObjects).
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/synch.h"
#endif
