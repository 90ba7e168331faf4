#include "platform/regular_file.h"

#include <windows.h>

namespace {

FileReadStatus CloseWith(HANDLE file, FileReadStatus status)
{
    CloseHandle(file);
    return status;
}

// The checks and the read after the path's attributes were taken and the file was opened
// (INVALID_HANDLE_VALUE when the open failed, with its error still the last one).
FileReadStatus ReadOpenedFile(DWORD attributes, HANDLE file, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileReadStatus::kMissing
                                                                                : FileReadStatus::kFailed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileReadStatus::kNotRegular;
    // A pipe that is busy fails at once (ERROR_PIPE_BUSY) rather than waiting.
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_PIPE_BUSY ? FileReadStatus::kNotRegular : FileReadStatus::kFailed;
    // Devices (NUL, CON, COM1...) and pipes are not files on a disk.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return CloseWith(file, FileReadStatus::kNotRegular);
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size))
        return CloseWith(file, FileReadStatus::kFailed);
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        return CloseWith(file, FileReadStatus::kTooLarge);

    std::string content;
    content.reserve(static_cast<size_t>(size.QuadPart));
    char chunk[8192];
    // Bounded: every turn reads at least one byte or ends, and the total is capped by maxBytes.
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr))
            return CloseWith(file, FileReadStatus::kFailed);
        if (read == 0)
            break;
        if (read > maxBytes - content.size())
            return CloseWith(file, FileReadStatus::kTooLarge);
        content.append(chunk, read);
    }
    CloseHandle(file);
    bytes = std::move(content);
    return FileReadStatus::kRead;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Takes the path's attributes and opens it with the narrow (ANSI) or the wide functions, the
// same checks either way.
template <typename Char>
FileReadStatus ReadRegularFileAt(const Char* path, DWORD(WINAPI* attributesOf)(const Char*),
                                 HANDLE(WINAPI* create)(const Char*, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                                        HANDLE),
                                 size_t maxBytes, std::string& bytes)
{
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ReadOpenedFile(attributes, INVALID_HANDLE_VALUE, maxBytes, bytes);
    HANDLE file = create(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return ReadOpenedFile(attributes, file, maxBytes, bytes);
}

} // namespace

FileReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    return ReadRegularFileAt(path.c_str(), GetFileAttributesA, CreateFileA, maxBytes, bytes);
}

FileReadStatus ReadRegularFile(const std::wstring& path, size_t maxBytes, std::string& bytes)
{
    return ReadRegularFileAt(path.c_str(), GetFileAttributesW, CreateFileW, maxBytes, bytes);
}

bool RegularFileVersion(const std::string& path, FileVersion& version)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    version.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    version.changed = static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32)
                                           | data.ftLastWriteTime.dwLowDateTime);
    version.identity[0]
        = (static_cast<uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime;
    version.identity[1] = data.dwFileAttributes;
    return true;
}
