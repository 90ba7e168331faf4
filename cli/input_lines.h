#pragma once
// Lines read from an input stream by a reader thread of its own, handed to the command's thread
// through a bounded queue.
//
// Ownership: the reader thread holds only a shared reference to this object, never anything of
// the command, so it may be left behind (blocked reading a terminal nobody types on) when the
// command ends without touching what the command frees. Close() releases a reader waiting for
// room; Finish() joins the reader when it ends within the given time and detaches it otherwise.
//
// Threads: StartReader and Finish on the command's thread; Take, WaitForLines and the queries on
// the command's thread; the reader calls only Push and MarkEnded (private).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class InputLines : public std::enable_shared_from_this<InputLines>
{
public:
    // capacity: the most lines held before the reader waits (at least 1). maxLineBytes: a longer
    // line is cut into pieces of at most that many bytes, at UTF-8 character boundaries, so that
    // input without line feeds cannot grow without bound.
    static std::shared_ptr<InputLines> Create(size_t capacity, size_t maxLineBytes);
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // Starts the reader on stream, which must outlive the process's use of it (std::cin). Each
    // line loses a trailing '\r'; empty lines are skipped; a last line without a line feed counts.
    void StartReader(std::istream& stream);

    // Moves up to most lines, oldest first, into out. Frees room for the reader.
    size_t Take(std::deque<std::string>& out, size_t most);
    // Waits until a line is queued, the input has ended, or timeout passes.
    void WaitForLines(std::chrono::milliseconds timeout);
    size_t Queued() const;
    // The stream has ended (end of file or an error) and every line read is queued.
    bool Ended() const;

    // The command takes no more lines: a reader waiting for room stops at once, a reader blocked
    // in a read stops after it. Then the reader is joined when it has ended within timeout, else
    // detached. Safe to call twice.
    void Finish(std::chrono::milliseconds timeout);

private:
    InputLines(size_t capacity, size_t maxLineBytes);
    void Read(std::istream& stream);
    bool Push(std::string line); // false once closed; an empty line is skipped
    void MarkEnded();

    const size_t capacity_;
    const size_t maxLineBytes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_; // guarded by mutex_
    bool ended_ = false; // guarded by mutex_
    bool closed_ = false; // guarded by mutex_
    bool readerDone_ = false; // guarded by mutex_
    std::thread reader_;
};
