#pragma once
// Code-page conversion between 8-bit text and wide text (MultiByteToWideChar,
// WideCharToMultiByte). On Windows the OEM page is the system's.
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/codepage.h"
#endif
