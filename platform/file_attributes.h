#pragma once
// Whether a path names a file or a folder (GetFileAttributesW).
//
// On Windows these are the system's own; elsewhere platform/posix/ implements them.

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/file_attributes.h"
#endif
