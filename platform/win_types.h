#pragma once
// The basic Windows types and constants that the program's code is written with.
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/win_types.h"
#endif
