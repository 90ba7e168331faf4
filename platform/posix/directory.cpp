#include "platform/directory.h"

#include <unistd.h>

#include <climits>
#include <cwchar>
#include <string>

#include "platform/text_conversion.h"

namespace {

} // namespace

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer)
{
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    std::wstring wide = WideFromUtf8(path);
    if (wide.empty())
        return 0;
    if (buffer == nullptr || bufferLength < wide.size() + 1)
        return static_cast<DWORD>(wide.size() + 1);
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = L'\0';
    return static_cast<DWORD>(wide.size());
}

DWORD GetModuleFileNameW(HINSTANCE module, LPWSTR buffer, DWORD size)
{
    if (module != nullptr || buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    path[n] = '\0';
    std::wstring wide = WideFromUtf8(path);
    // As on Windows: too small a buffer gets the path cut to size - 1 characters and its
    // terminator, the result is size and the error ERROR_INSUFFICIENT_BUFFER.
    if (wide.size() + 1 > size) {
        wide.copy(buffer, size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}
