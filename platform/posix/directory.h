#pragma once
// The process's current directory and its own executable's path, with Windows' buffer rules.

#include "platform/posix/win_types.h"

// Copies the current directory into buffer and returns its length without the terminator; when
// the buffer is too small returns the size needed including the terminator and copies nothing;
// 0 on failure.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);

// The full path of the running executable; module must be null (the executable itself). Returns
// its length without the terminator; when the buffer is too small, copies size - 1 characters
// and a terminator, returns size and sets ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD GetModuleFileNameW(HINSTANCE module, LPWSTR buffer, DWORD size);
