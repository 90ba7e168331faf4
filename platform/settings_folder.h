#pragma once
// Where the program keeps its settings file. Windows: the process's current working directory at
// the moment of the call, as the program has always done. Linux: $XDG_CONFIG_HOME/remote-diagnostic
// (~/.config/remote-diagnostic when XDG_CONFIG_HOME is unset, empty or not an absolute path), so
// that the setting does not depend on the folder the program was started from.
// platform/windows/ and platform/posix/ implement it.

#include "platform/win_types.h"

// Copies the folder (without a trailing separator) into buffer and returns its length without the
// terminator; when the buffer is too small returns the size needed including the terminator and
// copies nothing; 0 when no folder can be named.
DWORD GetSettingsFolderW(DWORD bufferLength, LPWSTR buffer);

// Creates the folder, and its parents, when missing (Linux: mode 0700). TRUE when it exists
// afterwards. Called before the settings file is first written, never by a read.
BOOL CreateSettingsFolderW();
