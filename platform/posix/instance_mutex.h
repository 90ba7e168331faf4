#pragma once
// The named single-instance mutex.
//
// On this platform a named mutex is an exclusive flock() on a file named after the mutex in the
// user's runtime directory ($XDG_RUNTIME_DIR, else /tmp/rd-UID; either must be a folder that only
// this user can write), so the rule holds per user session as a name without "Global\" does on
// Windows. The lock lives as long as the handle, and the kernel drops it when the process ends,
// however it ends. Child processes do not inherit it.

#include "platform/posix/win_types.h"

struct SECURITY_ATTRIBUTES;

// Returns a handle in every case the lock file could be opened. When another process (or another
// handle in this process) holds the name, GetLastError() reports ERROR_ALREADY_EXISTS and the
// returned handle owns nothing. Returns null when the lock file cannot be created.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name);
