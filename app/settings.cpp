#include "app/settings.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/directory.h"
#include "platform/profile.h"
#include "platform/settings_folder.h"
#include "platform/text_conversion.h"

namespace {

std::atomic<bool> tooLongReported {false};

// Says once per process that the setting cannot be used, so that a language that is never kept
// has a reason a technician can find.
void ReportTooLong(const std::wstring& path)
{
    if (tooLongReported.exchange(true))
        return;
    const std::string narrow = Utf8FromWide(path);
    std::fprintf(stderr,
                 "remote-diagnostic: the settings file path %s is longer than the %u characters a path may have; "
                 "the interface language is neither read from it nor saved\n",
                 narrow.empty() ? "(too long to show)" : narrow.c_str(), static_cast<unsigned>(MAX_PATH - 1));
}

constexpr size_t kNetworkNumberLength = 8;

bool IsNetworkNumber(const std::wstring& text)
{
    return text.size() == kNetworkNumberLength
        && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

} // namespace

bool GetSettingsPath(std::wstring& path)
{
    path.clear();
    wchar_t buffer[MAX_PATH];
    DWORD length = GetSettingsFolderW(MAX_PATH, buffer);
    if (length == 0)
        return false;
    if (length >= MAX_PATH) {
        // The folder alone does not fit: name it as far as it can be read.
        std::wstring folder(static_cast<size_t>(length), L'\0');
        DWORD written = GetSettingsFolderW(length, folder.data());
        folder.resize(written < length ? written : 0);
        ReportTooLong(folder.empty() ? folder : folder + kPathSeparator + kSettingsFileName);
        return false;
    }
    std::wstring built(buffer, length);
    if (built.empty() || built.back() != kPathSeparator)
        built.push_back(kPathSeparator);
    built += kSettingsFileName;
    if (built.size() + 1 > MAX_PATH) {
        ReportTooLong(built);
        return false;
    }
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
    // The file, and on Linux its folder, appear with the first write only.
    if (!CreateSettingsFolderW())
        return false;
    return WritePrivateProfileStringW(kSettingsSection, kLanguageIndexKey, std::to_wstring(index).c_str(), path.c_str())
        != FALSE;
}

std::wstring ReadLastNetworkNumberSetting()
{
    std::wstring path;
    if (!GetSettingsPath(path))
        return {};
    // Room for one character more than a number, so that a longer value is seen as such.
    wchar_t value[kNetworkNumberLength + 2] = {};
    GetPrivateProfileStringW(kSettingsSection, kLastNetworkNumberKey, L"", value, kNetworkNumberLength + 2,
                             path.c_str());
    std::wstring number(value);
    return IsNetworkNumber(number) ? number : std::wstring();
}

bool WriteLastNetworkNumberSetting(const std::wstring& number)
{
    std::wstring path;
    if (!IsNetworkNumber(number) || !GetSettingsPath(path))
        return false;
    if (!CreateSettingsFolderW())
        return false;
    return WritePrivateProfileStringW(kSettingsSection, kLastNetworkNumberKey, number.c_str(), path.c_str()) != FALSE;
}
