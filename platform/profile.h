#pragma once
// INI-file ("profile") reading and writing (GetPrivateProfileIntW, GetPrivateProfileStringW,
// WritePrivateProfileStringW).
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/profile.h"
#endif
