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

    // Whom the chat talks to, as the transport reported it: each start's peer; an empty peer
    // for each stop.
    void ChatStarted(const ChatPeer& peer) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        peers_.push_back(peer);
        changed_.notify_all();
    }
    void ChatStopped() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        peers_.push_back({});
        changed_.notify_all();
    }
    std::vector<ChatPeer> Peers() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return peers_;
    }

    void ReportSendFailure(const std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(text);
        changed_.notify_all();
    }

    // While set, IsBackedUp() says the window cannot keep up. Dropped counts are recorded among the
    // appends as {"<dropped N>", false}, so that their place among the lines shows.
    void SetBackedUp(bool backedUp)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        backedUp_ = backedUp;
    }
    bool IsBackedUp() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++backedUpQueries_;
        changed_.notify_all();
        return backedUp_;
    }
    // Waits until the transport has asked IsBackedUp() count times in all.
    bool WaitForBackedUpQueries(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return backedUpQueries_ >= count; });
    }
    void ReportDroppedMessages(size_t count) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        appends_.push_back({L"<dropped " + std::to_wstring(count) + L">", false});
        changed_.notify_all();
    }

    std::vector<std::wstring> Failures() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures_;
    }
    bool WaitForFailures(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return failures_.size() >= count; });
    }

    std::vector<Append> Appends() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return appends_;
    }
    std::vector<bool> ButtonStates() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return buttonStates_;
    }
    // Texts of the peer-coloured appends, in order.
    std::vector<std::wstring> PeerTexts() const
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
    mutable std::condition_variable changed_;
    bool backedUp_ = false;
    mutable size_t backedUpQueries_ = 0;
    std::vector<Append> appends_;
    std::vector<bool> buttonStates_;
    std::vector<std::wstring> failures_;
    std::vector<ChatPeer> peers_;
    bool hold_ = false;
    bool holding_ = false;
};
