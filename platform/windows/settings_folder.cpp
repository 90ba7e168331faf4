#include "platform/settings_folder.h"

#include <windows.h>

// The working directory, as the Windows program has always kept its settings there.
DWORD GetSettingsFolderW(DWORD bufferLength, LPWSTR buffer)
{
    return GetCurrentDirectoryW(bufferLength, buffer);
}

// The working directory exists while the process runs in it.
BOOL CreateSettingsFolderW()
{
    return TRUE;
}
