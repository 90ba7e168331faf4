#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text_conversion.h"

namespace {

using StatBuffer = struct stat;

// Closes fd keeping the errno that explains the failure.
FileReadStatus CloseWith(int fd, FileReadStatus status, int error)
{
    close(fd);
    errno = error;
    return status;
}

} // namespace

FileReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // O_NONBLOCK: an open of a FIFO without a writer returns at once instead of waiting for one;
    // O_NOCTTY: a terminal never becomes ours. Neither changes how a regular file reads.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileReadStatus::kMissing;
        // A socket in the file system cannot be opened at all.
        return errno == ENXIO ? FileReadStatus::kNotRegular : FileReadStatus::kFailed;
    }
    StatBuffer info {};
    if (fstat(fd, &info) != 0)
        return CloseWith(fd, FileReadStatus::kFailed, errno);
    if (!S_ISREG(info.st_mode))
        return CloseWith(fd, FileReadStatus::kNotRegular, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
        return CloseWith(fd, FileReadStatus::kTooLarge, EFBIG);

    std::string content;
    content.reserve(static_cast<size_t>(info.st_size));
    char chunk[8192];
    // Bounded: every turn reads at least one byte or ends, and the total is capped by maxBytes.
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CloseWith(fd, FileReadStatus::kFailed, errno);
        if (n == 0)
            break;
        if (static_cast<size_t>(n) > maxBytes - content.size())
            return CloseWith(fd, FileReadStatus::kTooLarge, EFBIG);
        content.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    bytes = std::move(content);
    return FileReadStatus::kRead;
}

FileReadStatus ReadRegularFile(const std::wstring& path, size_t maxBytes, std::string& bytes)
{
    return ReadRegularFile(Utf8FromWide(path), maxBytes, bytes);
}

bool RegularFileVersion(const std::string& path, FileVersion& version)
{
    StatBuffer info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    version.size = static_cast<uint64_t>(info.st_size);
    version.changed = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    version.identity[0] = static_cast<uint64_t>(info.st_dev);
    version.identity[1] = static_cast<uint64_t>(info.st_ino);
    return true;
}
