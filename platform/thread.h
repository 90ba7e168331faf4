#pragma once
// Threads with a handle that can be waited on (CreateThread, GetExitCodeThread), Sleep,
// GetTickCount64 and ExitProcess.
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/thread.h"
#endif
