#pragma once
// INI-file ("profile") reading and writing with Windows' rules.

#include "platform/posix/win_types.h"

// The integer value of key in section of the file: a leading number (optional sign; "0x", "0o" or "0b" for hexadecimal,
// octal, binary) is taken, anything unreadable gives 0; a missing file, section or key gives defaultValue. Section and
// key names compare ignoring case, as on Windows.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName);

// Reads a string value into buffer (at most size - 1 characters and a terminator); the default
// when the key is missing. Returns the number of characters copied.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);

// Sets key in section to value, creating the file, the section and the key as needed and keeping
// every other line of the file. Returns FALSE (GetLastError set) when the file cannot be written.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
