#pragma once
// The process-wide instance path (the folder of the running executable) and resource path (the
// folder skins and messages.xml are loaded from). Qt-free, so work threads and tests use it; the
// window toolkit's paint manager delegates its SetInstance/SetResourcePath family here.
// Thread: set during start-up on the UI thread; safe to read from any thread at any time.

#include <string>

#include "platform/win_types.h"

namespace resource_path {

// Computes the instance path from the program's instance handle. On this platform every
// instance handle stands for the executable itself (the program has no other modules). Returns
// false, leaving the path empty, when the executable's path cannot be read.
bool SetInstance(HINSTANCE instance);

// The folder of the executable with a trailing separator; empty before SetInstance succeeded.
std::wstring GetInstancePath();

// Stores path as given, with a trailing separator added when missing; an empty path clears it,
// and the toolkit then loads resources relative to the current directory.
void SetResourcePath(const std::wstring& path);

// The resource path with a trailing separator, or empty when none was set.
std::wstring GetResourcePath();

} // namespace resource_path
