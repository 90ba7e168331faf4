#pragma once
// Reading a small local file whole, safely against what a hostile or broken folder may hold in
// its place: the file is opened without waiting (a FIFO without a writer, a device or a socket
// must not stop the caller), and nothing is read unless it is a regular file no larger than the
// caller's limit. Any thread.

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileReadStatus {
    kRead,
    kMissing, // no such file (or a folder on the way is missing)
    kNotRegular, // a folder, FIFO, device or socket: refused before any read
    kTooLarge, // larger than the limit (also when it grows past it while being read)
    kFailed, // exists but cannot be opened or read
};

// Reads the file at path into bytes; bytes is empty unless the result is kRead. The path is in
// the narrow encoding of the system's own file functions (UTF-8 on Linux, the ANSI code page on
// Windows). Memory used is the file's size, never more than maxBytes and one read chunk.
FileReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);

// The same for a wide path (on Windows through the system's wide file functions, so that any
// character of a folder's name is kept; on Linux converted to UTF-8).
FileReadStatus ReadRegularFile(const std::wstring& path, size_t maxBytes, std::string& bytes);

// What tells one version of a file from the next without reading it: its size, its last change
// (nanoseconds on Linux, 100 ns units on Windows) and which file it is (device and inode on Linux,
// the creation time on Windows), so that a file replaced by another of the same size is told too.
struct FileVersion
{
    uint64_t size = 0;
    int64_t changed = 0;
    uint64_t identity[2] = {0, 0};
    bool operator==(const FileVersion& other) const
    {
        return size == other.size && changed == other.changed && identity[0] == other.identity[0]
            && identity[1] == other.identity[1];
    }
    bool operator!=(const FileVersion& other) const { return !(*this == other); }
};

// The version of the regular file at path (one look at its attributes, nothing opened); false when
// there is none there or it is not a regular file.
bool RegularFileVersion(const std::string& path, FileVersion& version);
