#pragma once
// The process's current directory and its own executable's path (GetCurrentDirectoryW,
// GetModuleFileNameW), with Windows' buffer rules.
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/directory.h"
#endif

// Path separator of this platform, used where the program joins a folder and a file name.
// Whether an installed program also finds its data in <prefix>/share/<name> for an executable in
// <prefix>/bin, as Linux lays installations out; a Windows program keeps its files beside it.
#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
constexpr bool kHasInstalledDataFolder = false;
#else
constexpr wchar_t kPathSeparator = L'/';
constexpr bool kHasInstalledDataFolder = true;
#endif
