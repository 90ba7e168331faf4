#include "platform/posix/file_attributes.h"

#include <sys/stat.h>

#include <string>

#include "platform/posix/codepage.h"

DWORD GetFileAttributesW(LPCWSTR path)
{
    if (path == nullptr || *path == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    int needed = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow.data(), needed, nullptr, nullptr);
    struct stat info
    {
    };
    if (stat(narrow.c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
