#include "app/settings.h"

#include <string>

#include "platform/directory.h"
#include "platform/profile.h"

bool GetSettingsPath(std::wstring& path)
{
    path.clear();
    wchar_t buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    if (length == 0 || length >= MAX_PATH)
        return false;
    std::wstring built(buffer, length);
    if (built.empty() || built.back() != kPathSeparator)
        built.push_back(kPathSeparator);
    built += kSettingsFileName;
    if (built.size() + 1 > MAX_PATH)
        return false;
    path = std::move(built);
    return true;
}

int ReadLanguageIndexSetting()
{
    std::wstring path;
    if (!GetSettingsPath(path))
        return 0;
    return static_cast<int>(GetPrivateProfileIntW(kSettingsSection, kLanguageIndexKey, 0, path.c_str()));
}

bool WriteLanguageIndexSetting(int index)
{
    std::wstring path;
    if (!GetSettingsPath(path))
        return false;
    return WritePrivateProfileStringW(kSettingsSection, kLanguageIndexKey, std::to_wstring(index).c_str(), path.c_str())
        != FALSE;
}
