#pragma once
// The local wall-clock time (GetLocalTime, SYSTEMTIME).
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/local_time.h"
#endif
