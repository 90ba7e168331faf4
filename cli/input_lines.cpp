#include "cli/input_lines.h"

namespace {

// Where a line that has reached its limit may be cut: before a last character whose bytes are not
// all there yet, so that no piece ends inside a UTF-8 sequence.
size_t CutPoint(const std::string& line)
{
    size_t start = line.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(line[start]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const size_t cut = start + length > line.size() ? start : line.size();
    return cut > 0 ? cut : line.size();
}

} // namespace

std::shared_ptr<InputLines> InputLines::Create(size_t capacity, size_t maxLineBytes)
{
    return std::shared_ptr<InputLines>(new InputLines(capacity, maxLineBytes));
}

InputLines::InputLines(size_t capacity, size_t maxLineBytes)
    : capacity_(capacity > 0 ? capacity : 1)
    , maxLineBytes_(maxLineBytes > 4 ? maxLineBytes : 4)
{
}

InputLines::~InputLines()
{
    // The last reference goes either on the command's thread after Finish joined the reader, or on
    // a detached reader itself as it ends; a thread still joinable here would be a misuse.
    if (reader_.joinable())
        reader_.detach();
}

void InputLines::StartReader(std::istream& stream)
{
    std::shared_ptr<InputLines> self = shared_from_this();
    reader_ = std::thread([self, &stream] {
        self->Read(stream);
        self->MarkEnded();
    });
}

void InputLines::Read(std::istream& stream)
{
    std::string line;
    char ch;
    while (stream.get(ch)) {
        if (ch == '\n') {
            if (!Push(std::move(line)))
                return;
            line.clear();
            continue;
        }
        line.push_back(ch);
        if (line.size() >= maxLineBytes_) {
            const size_t cut = CutPoint(line);
            if (!Push(line.substr(0, cut)))
                return;
            line.erase(0, cut);
        }
    }
    Push(std::move(line));
}

bool InputLines::Push(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::unique_lock lock(mutex_);
    if (line.empty())
        return !closed_;
    changed_.wait(lock, [this] { return closed_ || lines_.size() < capacity_; });
    if (closed_)
        return false;
    lines_.push_back(std::move(line));
    changed_.notify_all();
    return true;
}

void InputLines::MarkEnded()
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    readerDone_ = true;
    changed_.notify_all();
}

size_t InputLines::Take(std::deque<std::string>& out, size_t most)
{
    std::lock_guard lock(mutex_);
    size_t taken = 0;
    for (; taken < most && !lines_.empty(); ++taken) {
        out.push_back(std::move(lines_.front()));
        lines_.pop_front();
    }
    if (taken > 0)
        changed_.notify_all();
    return taken;
}

void InputLines::WaitForLines(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return !lines_.empty() || ended_; });
}

size_t InputLines::Queued() const
{
    std::lock_guard lock(mutex_);
    return lines_.size();
}

bool InputLines::Ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

void InputLines::Finish(std::chrono::milliseconds timeout)
{
    bool done;
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        changed_.notify_all();
        done = changed_.wait_for(lock, timeout, [this] { return readerDone_; });
    }
    if (!reader_.joinable())
        return;
    if (done)
        reader_.join();
    else
        reader_.detach(); // blocked in a read; it holds only this object
}
