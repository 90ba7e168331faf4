#include "platform/posix/xdg_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string UserHome()
{
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/')
        return env;
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir != nullptr
        && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

void DropTrailingSlashes(std::string& path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

} // namespace

std::string XdgBaseFolder(const char* variable, const char* underHome)
{
    std::string folder;
    if (const char* xdg = std::getenv(variable); xdg != nullptr && xdg[0] == '/') {
        folder = xdg;
    } else {
        std::string home = UserHome();
        if (home.empty())
            return {};
        DropTrailingSlashes(home);
        folder = (home == "/" ? "" : home) + "/" + underHome;
    }
    DropTrailingSlashes(folder);
    return folder;
}

bool MakeFolderWithParents(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolderWithParents(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}
