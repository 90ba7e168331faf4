#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/posix/profile_document.h"
#include "platform/regular_file.h"
#include "platform/text_conversion.h"

// Profile files are UTF-8 text. A relative file name is taken relative to the current directory
// (Windows would look in its own folder; the program always passes a full path). Writes replace
// the file as a whole through a temporary file in the same folder and a rename, so a failed write
// leaves the old file as it was and a reader never sees half a file. Only a writable file in a
// folder that allows no new files is rewritten in place, with its old bytes put back on failure.

using platform_detail::ProfileDocument;

namespace {

using StatBuffer = struct stat;

// Larger files are not settings files; treating them as unreadable keeps a stray file from
// exhausting memory.
constexpr size_t kMaxProfileBytes = 16 * 1024 * 1024;

// One read-modify-write at a time inside this process.
std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string PathToUtf8(LPCWSTR path)
{
    return path != nullptr ? Utf8FromWide(path) : std::string();
}

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

enum class ReadResult { kRead, kMissing, kFailed };

// Reads the whole file. Missing means there is no such file (reads give the default, writes
// start from an empty document); Failed means it exists but cannot be read, is not a regular file
// or is too large (errno kept). A FIFO or device in its place is refused without waiting.
ReadResult ReadFile(const std::string& path, std::string& bytes)
{
    switch (ReadRegularFile(path, kMaxProfileBytes, bytes)) {
    case FileReadStatus::kRead:
        return ReadResult::kRead;
    case FileReadStatus::kMissing:
        return ReadResult::kMissing;
    default:
        return ReadResult::kFailed;
    }
}

std::optional<ProfileDocument> LoadDocument(LPCWSTR fileName)
{
    if (fileName == nullptr || *fileName == L'\0')
        return std::nullopt;
    std::string bytes;
    if (ReadFile(PathToUtf8(fileName), bytes) != ReadResult::kRead)
        return std::nullopt;
    return ProfileDocument(std::move(bytes));
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a write replaces: a symbolic link is followed so that the link itself stays.
std::string WriteTarget(const std::string& path)
{
    char resolved[PATH_MAX];
    StatBuffer info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

enum class ReplaceResult { kDone, kNoRoomBeside, kFailed };

// Replaces path with bytes through a temporary file beside it. NoRoomBeside when the folder does
// not let us create the temporary file. errno is set on failure.
ReplaceResult ReplaceFile(const std::string& path, const std::string& bytes, const StatBuffer* existing)
{
    static std::atomic<unsigned> counter {0};
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/." + base + "." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1))
            + ".tmp";
        // 0666 less the umask, as a newly created file gets; an existing file's mode is copied below.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return (errno == EACCES || errno == EPERM) ? ReplaceResult::kNoRoomBeside : ReplaceResult::kFailed;
    }
    if (fd < 0)
        return ReplaceResult::kFailed;
    bool ok = WriteAll(fd, bytes);
    if (ok && existing != nullptr) {
        ok = fchmod(fd, existing->st_mode & 07777) == 0;
        if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
            // Only root can hand the file to another owner; the mode above still applies.
        }
    }
    ok = ok && fsync(fd) == 0;
    int error = errno;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return ReplaceResult::kDone;
    if (error == 0 || ok)
        error = errno;
    unlink(temp.c_str());
    errno = error;
    return ReplaceResult::kFailed;
}

// For a writable file in a folder we may not create files in (Windows writes such a file in
// place): rewrites it in place and, should that fail half-way, puts the old bytes back.
bool RewriteInPlace(const std::string& path, const std::string& bytes, const std::string& oldBytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
    int error = errno;
    if (!ok && lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, oldBytes)) {
        if (ftruncate(fd, static_cast<off_t>(oldBytes.size())) == 0)
            fsync(fd);
    }
    ok = (close(fd) == 0) && ok;
    if (!ok)
        errno = error != 0 ? error : EIO;
    return ok;
}

DWORD CopyString(const std::wstring& text, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    size_t count = std::min<size_t>(text.size(), size - 1);
    text.copy(buffer, count);
    buffer[count] = L'\0';
    return static_cast<DWORD>(count);
}

// A list of names, each terminated, the whole list terminated once more. When it does not fit,
// as many whole names as fit and a last shortened name, and the result is size - 2.
DWORD CopyNameList(const std::vector<std::wstring>& names, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = L'\0';
        return 0;
    }
    size_t used = 0;
    for (const std::wstring& name : names) {
        if (used + name.size() + 1 > size - 1) {
            size_t room = size - 2 - used;
            name.copy(buffer + used, room);
            buffer[size - 2] = L'\0';
            buffer[size - 1] = L'\0';
            return size - 2;
        }
        name.copy(buffer + used, name.size());
        used += name.size();
        buffer[used++] = L'\0';
    }
    buffer[used] = L'\0';
    if (used == 0 && size >= 2)
        buffer[1] = L'\0';
    return static_cast<DWORD>(used);
}

std::wstring DefaultString(LPCWSTR defaultValue)
{
    // Windows drops trailing blanks of the default.
    std::wstring text = defaultValue != nullptr ? defaultValue : L"";
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

// Windows reads the value into a 30-character buffer, then a number as RtlUnicodeStringToInteger
// does with base 0: leading blanks, an optional sign, then "0x" (hexadecimal), "0o" (octal), "0b"
// (binary) or no prefix (decimal), digits of that base up to the first other character, wrapping
// modulo 2^32. No digits gives 0.
UINT ParseProfileInt(const std::wstring& value)
{
    std::wstring text = value.substr(0, 29);
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == L'0') {
        const wchar_t prefix = text[i + 1];
        base = prefix == L'x' ? 16 : prefix == L'o' ? 8 : prefix == L'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    auto digit = [base](wchar_t c) -> int {
        int d = c >= L'0' && c <= L'9' ? c - L'0'
            : c >= L'a' && c <= L'f'   ? c - L'a' + 10
            : c >= L'A' && c <= L'F'   ? c - L'A' + 10
                                       : 99;
        return d < static_cast<int>(base) ? d : -1;
    };
    uint32_t number = 0;
    for (; i < text.size() && digit(text[i]) >= 0; ++i)
        number = number * base + static_cast<uint32_t>(digit(text[i]));
    return negative ? 0u - number : number;
}

} // namespace

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName)
{
    if (section == nullptr || key == nullptr)
        return static_cast<UINT>(defaultValue);
    std::optional<ProfileDocument> document = LoadDocument(fileName);
    if (!document)
        return static_cast<UINT>(defaultValue);
    std::optional<std::wstring> value = document->Value(section, key);
    // A key with an empty value reads as missing, as on Windows.
    if (!value || value->empty())
        return static_cast<UINT>(defaultValue);
    return ParseProfileInt(*value);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName)
{
    std::optional<ProfileDocument> document = LoadDocument(fileName);
    if (section == nullptr) {
        return CopyNameList(document ? document->SectionNames() : std::vector<std::wstring> {}, buffer, size);
    }
    if (key == nullptr) {
        std::optional<std::vector<std::wstring>> keys;
        if (document)
            keys = document->KeyNames(section);
        return CopyNameList(keys ? *keys : std::vector<std::wstring> {}, buffer, size);
    }
    std::optional<std::wstring> value;
    if (document)
        value = document->Value(section, key);
    if (!value) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return CopyString(DefaultString(defaultValue), buffer, size);
    }
    SetLastError(ERROR_SUCCESS);
    return CopyString(*value, buffer, size);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    if (section == nullptr || fileName == nullptr || *fileName == L'\0'
        || !ProfileDocument::WritableSectionName(section) || (key != nullptr && !ProfileDocument::WritableKeyName(key))
        || (value != nullptr && !ProfileDocument::WritableValue(value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(WriteMutex());
    std::string path = WriteTarget(PathToUtf8(fileName));
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string bytes;
    ReadResult read = ReadFile(path, bytes);
    if (read == ReadResult::kFailed) {
        // Never replace a file whose content could not be read: that content would be lost.
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    StatBuffer existing {};
    bool exists = read == ReadResult::kRead && stat(path.c_str(), &existing) == 0;
    // A read-only file stays unchanged, as on Windows, even though its folder would allow a rename.
    if (exists && access(path.c_str(), W_OK) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }

    ProfileDocument document(bytes);
    bool changed = true;
    if (key == nullptr)
        changed = document.RemoveSection(section);
    else if (value == nullptr)
        changed = document.RemoveKey(section, key);
    else
        document.SetValue(section, key, value);
    // Removing what is not there succeeds without touching (or creating) the file.
    if (!changed) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    std::string updated = document.Bytes();
    ReplaceResult replaced = ReplaceFile(path, updated, exists ? &existing : nullptr);
    bool written = replaced == ReplaceResult::kDone
        || (replaced == ReplaceResult::kNoRoomBeside && exists && RewriteInPlace(path, updated, bytes));
    if (!written) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
