#include "platform/profile.h"

// Placeholder until the INI reader and writer land: every read gives the default, writes fail.

UINT GetPrivateProfileIntW(LPCWSTR, LPCWSTR, int defaultValue, LPCWSTR) { return static_cast<UINT>(defaultValue); }

DWORD GetPrivateProfileStringW(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR buffer, DWORD size, LPCWSTR)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = L'\0';
    return 0;
}

BOOL WritePrivateProfileStringW(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
