#pragma once
// Loading a shared library when it is first needed (LoadLibraryA, GetProcAddress, FreeLibrary),
// so that a library and everything it pulls in is not loaded and bound at the program's start.
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/shared_library.h"
#endif
