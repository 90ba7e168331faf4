#pragma once
// SessionLogFile: keeps the lines of one session's log in a file of its own in the log folder
// (platform/log_folder.h), for the support desk. The file is UTF-8 text; the caller gives it whole
// lines (their times and colour markers included, see session/session_log_lines.h).
//
// Threads: Append is called on any thread and never waits for the disk: it queues the text under
// a lock and wakes the writer thread, which writes everything queued in one go. Start and Stop
// are called on the owner's thread (the session window's UI thread).
//
// Failures lose nothing of the session: when the file cannot be made or written (a full disk, a
// folder without the right to write, a writer that falls kMaxQueuedBytes behind), onFailure is
// called once (on the writer thread, or in Start) and nothing more is written; the window keeps
// every line either way.

#include <functional>
#include <memory>
#include <string>

#include "platform/local_time.h"
#include "platform/win_types.h"

class SessionLogFile
{
public:
    // The newest session logs kept in the folder, this session's included.
    static constexpr size_t kKeptFiles = 30;
    // Text waiting for a writer that does not keep up, beyond which the file is given up.
    static constexpr size_t kMaxQueuedBytes = 8u << 20;
    // How long Stop waits for the last lines to be written before it leaves the writer to end alone.
    static constexpr DWORD kStopDeadlineMs = 2000;

    // folder: where the file goes (the program passes the log folder, tests their own).
    explicit SessionLogFile(std::wstring folder);
    SessionLogFile(const SessionLogFile&) = delete;
    SessionLogFile& operator=(const SessionLogFile&) = delete;
    ~SessionLogFile(); // Stop(kStopDeadlineMs)

    // Once: removes the oldest "session-*.log" files of the folder so that, with this session's,
    // kKeptFiles remain (no other file is touched), makes "session-YYYYMMDD-HHMMSS.log" from
    // startTime and starts the writer. False when the file could not be made: onFailure has then
    // been called and Append keeps nothing.
    bool Start(const SYSTEMTIME& startTime, std::function<void()> onFailure);

    // Any thread: queues text for the file.
    void Append(const std::string& utf8Text);

    // Writes what is queued, closes the file and ends the writer, waiting at most deadlineMs;
    // after it onFailure is never called. Safe to call more than once.
    void Stop(DWORD deadlineMs);

    // The file's path once Start has made it, else the folder.
    const std::wstring& Path() const { return path_; }

private:
    struct Shared;
    static DWORD WINAPI WriterThread(LPVOID param);

    std::wstring folder_;
    std::wstring path_;
    std::shared_ptr<Shared> shared_;
    HANDLE thread_ = nullptr;
};
