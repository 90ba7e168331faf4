#pragma once
// Whether a path names a file or a folder, as GetFileAttributesW tells it on Windows.

#include "platform/posix/win_types.h"

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for any other existing entry
// (symbolic links followed), INVALID_FILE_ATTRIBUTES when nothing is there or it cannot be seen.
DWORD GetFileAttributesW(LPCWSTR path);
