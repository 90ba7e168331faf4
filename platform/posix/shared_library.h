#pragma once
// LoadLibraryA, GetProcAddress and FreeLibrary over dlopen(): the library is bound at once
// (RTLD_NOW) and kept to itself (RTLD_LOCAL). Names are file names as the dynamic loader takes
// them (a SONAME such as "libcurl.so.4" is looked up on the loader's path).

#include "platform/posix/win_types.h"

using HMODULE = void*;
using FARPROC = void (*)();

// The loaded library, or null with the reason in GetLastError() (ERROR_MOD_NOT_FOUND).
HMODULE LoadLibraryA(LPCSTR fileName);
// The named function of a loaded library, or null (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
