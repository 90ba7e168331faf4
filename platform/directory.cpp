#include "platform/directory.h"

#include <unistd.h>

#include <climits>
#include <cwchar>
#include <string>

#include "platform/codepage.h"

namespace {

DWORD CopyOut(const std::string& utf8, DWORD size, LPWSTR buffer)
{
    int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (needed <= 0)
        return 0;
    if (buffer == nullptr || size < static_cast<DWORD>(needed))
        return static_cast<DWORD>(needed);
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, buffer, static_cast<int>(size));
    return static_cast<DWORD>(needed - 1);
}

} // namespace

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer)
{
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr)
        return 0;
    return CopyOut(path, bufferLength, buffer);
}

DWORD GetModuleFileNameW(HINSTANCE module, LPWSTR buffer, DWORD size)
{
    if (module != nullptr)
        return 0;
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    DWORD result = CopyOut(path, size, buffer);
    // Windows truncates and reports the buffer size when it is too small.
    if (buffer != nullptr && size > 0 && result >= size) {
        buffer[0] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return result;
}
