#pragma once
// Reading a small local file whole, safely against what a hostile or broken folder may hold in
// its place: the file is opened without waiting (a FIFO without a writer, a device or a socket
// must not stop the caller), and nothing is read unless it is a regular file no larger than the
// caller's limit. Any thread.

#include <cstddef>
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
