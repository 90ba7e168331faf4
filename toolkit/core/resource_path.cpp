/*
 * Holds two folder strings for the process behind one mutex: one cut from the executable's file
 * name, the other given by the caller. The getters return copies made under the lock, so a later
 * change does not touch a string already handed out.
 */
#include "toolkit/core/resource_path.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/directory.h"

namespace {

struct Paths
{
    std::mutex mutex;
    std::wstring instance;
    std::wstring resource;
};

Paths& ThePaths()
{
    static Paths paths;
    return paths;
}

std::wstring WithTrailingSeparator(std::wstring path)
{
    // An empty path stays empty, since a separator alone would name the root folder.
    if (!path.empty() && path.back() != kPathSeparator)
        path.push_back(kPathSeparator);
    return path;
}

} // namespace

namespace resource_path {

bool SetInstance(HINSTANCE)
{
    // Grow the buffer until the whole path fits: GetModuleFileNameW returns the buffer size when
    // it had to truncate.
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0 || length < buffer.size())
            break;
        buffer.resize(buffer.size() * 4);
        // Marks the truncated result as unusable: if the last attempt is still too short, folder
        // stays empty and the call returns false.
        length = 0;
    }
    std::wstring folder;
    if (length > 0) {
        std::wstring file(buffer.data(), length);
        std::size_t slash = file.rfind(kPathSeparator);
        if (slash != std::wstring::npos)
            folder = file.substr(0, slash + 1);
    }
    Paths& paths = ThePaths();
    std::lock_guard lock(paths.mutex);
    paths.instance = folder;
    return !folder.empty();
}

std::wstring GetInstancePath()
{
    Paths& paths = ThePaths();
    std::lock_guard lock(paths.mutex);
    return paths.instance;
}

void SetResourcePath(const std::wstring& path)
{
    std::wstring stored = WithTrailingSeparator(path);
    Paths& paths = ThePaths();
    std::lock_guard lock(paths.mutex);
    paths.resource = std::move(stored);
}

std::wstring GetResourcePath()
{
    Paths& paths = ThePaths();
    std::lock_guard lock(paths.mutex);
    return paths.resource;
}

} // namespace resource_path
