#include "platform/settings_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/posix/codepage.h"

namespace {

constexpr const char* kProgramFolder = "remote-diagnostic";

// The XDG config folder: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (the
// password database's home when HOME is unset). Empty when neither can be found.
std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else {
        passwd entry {};
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr
            && found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty())
        return {};
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? "" : home) + "/.config";
}

std::string SettingsFolder()
{
    std::string config = ConfigHome();
    if (config.empty())
        return {};
    while (config.size() > 1 && config.back() == '/')
        config.pop_back();
    return config + "/" + kProgramFolder;
}

bool MakeFolder(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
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
    return !folder.empty() && MakeFolder(folder) ? TRUE : FALSE;
}
