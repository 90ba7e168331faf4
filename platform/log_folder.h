#pragma once
// Where the program keeps the logs of its sessions, and the few file operations that keeping them
// needs. Windows: %LOCALAPPDATA%\Remote Diagnostic\logs (the Local AppData known folder); Linux:
// $XDG_STATE_HOME/remote-diagnostic (~/.local/state/remote-diagnostic when XDG_STATE_HOME is unset,
// empty or not an absolute path). platform/windows/ and platform/posix/ implement it. Any thread.

#include <string>
#include <vector>

// The folder without a trailing separator; false and an empty folder when none can be named.
bool GetLogFolder(std::wstring& folder);

// Creates folder and its parents when missing (Linux: mode 0700); true when it is a folder afterwards.
bool CreateFolderWithParents(const std::wstring& folder);

// The names (without the folder) of the regular files directly in folder; empty when it cannot be read.
std::vector<std::wstring> RegularFileNames(const std::wstring& folder);

// Removes the file at path; false when it could not be removed.
bool RemoveFile(const std::wstring& path);

// A file written from its start, on one thread at a time. Open never follows a link at the file
// itself on Linux, where the file is made with mode 0600.
class FileWriter
{
public:
    enum class Mode {
        kCreateNew, // fails when the file exists
        kReplace, // a file that exists is emptied first
    };

    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter() { Close(); }

    bool Open(const std::wstring& path, Mode mode);
    // Writes all of bytes; false when any of them could not be written (a full disk).
    bool Write(const std::string& bytes);
    // False when what was written could not be kept (a full disk found at the close).
    bool Close();
    bool IsOpen() const { return handle_ != kNone; }

private:
    static constexpr long long kNone = -1;
    long long handle_ = kNone; // the descriptor, or the HANDLE's value
};
