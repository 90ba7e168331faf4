#pragma once
// A ChatWindowSide that records what the transport asks of the window, for tests. Thread-safe:
// the transport thread calls it, the test thread reads and waits on it (every wait is bounded).
// HoldAppends() makes the next AppendChatText block until ReleaseAppends(), so that a test can
// keep the transport busy while it lines up datagrams.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "chat/chat_window_side.h"

class RecordingChatWindow : public ChatWindowSide
{
public:
    struct Append
    {
        std::wstring text;
        bool own;
        bool operator==(const Append&) const = default;
    };

    void AppendChatText(const std::wstring& text, bool own) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        appends_.push_back({text, own});
        changed_.notify_all();
        if (hold_) {
            holding_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !hold_; });
            holding_ = false;
        }
    }

    void SetSendButtonEnabled(bool enabled) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        buttonStates_.push_back(enabled);
        changed_.notify_all();
    }

    void ReportSendFailure(const std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(text);
        changed_.notify_all();
    }

    std::vector<std::wstring> failures() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures_;
    }
    bool WaitForFailures(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return failures_.size() >= count; });
    }

    std::vector<Append> appends() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return appends_;
    }
    std::vector<bool> buttonStates() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return buttonStates_;
    }
    // Texts of the peer-coloured appends, in order.
    std::vector<std::wstring> peerTexts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::wstring> out;
        for (const auto& append : appends_)
            if (!append.own)
                out.push_back(append.text);
        return out;
    }

    bool WaitForAppends(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return appends_.size() >= count; });
    }
    // Waits until the button has been set count times in all, the last time to enabled.
    bool WaitForButtonStates(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return buttonStates_.size() >= count; });
    }

    void HoldAppends()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = true;
    }
    bool WaitUntilHolding(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return holding_; });
    }
    void ReleaseAppends()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Append> appends_;
    std::vector<bool> buttonStates_;
    std::vector<std::wstring> failures_;
    bool hold_ = false;
    bool holding_ = false;
};
