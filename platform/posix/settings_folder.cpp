#include "platform/settings_folder.h"

#include <string>

#include "platform/posix/codepage.h"
#include "platform/posix/xdg_folder.h"

namespace {

constexpr const char* kProgramFolder = "remote-diagnostic";

std::string SettingsFolder()
{
    const std::string config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return {};
    return config + "/" + kProgramFolder;
}

} // namespace

DWORD GetSettingsFolderW(DWORD bufferLength, LPWSTR buffer)
{
    std::string folder = SettingsFolder();
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    int needed = MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0);
    if (needed <= 1) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (buffer == nullptr || bufferLength < static_cast<DWORD>(needed))
        return static_cast<DWORD>(needed);
    MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, buffer, needed);
    return static_cast<DWORD>(needed - 1);
}

BOOL CreateSettingsFolderW()
{
    std::string folder = SettingsFolder();
    return !folder.empty() && MakeFolderWithParents(folder) ? TRUE : FALSE;
}
