#pragma once
// The named single-instance mutex (CreateMutexW). A name without "Global\" lives in the
// logon session's namespace.
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/instance_mutex.h"
#endif
