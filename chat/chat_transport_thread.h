#pragma once
// Owns one ChatTransport thread for a chat window (or `rdiag chat`): started when the window is
// created, stopped when it is destroyed.
//
// Threads: Start and Stop on the owner's thread (the UI thread for the window). Stop waits for the
// thread without a time limit; the transport notices quitEvent within one of its waits, or within
// one bind pause while starting.

#include "chat/chat_transport.h"

class ChatTransportThread
{
public:
    // channel and window must outlive this object.
    ChatTransportThread(ChatChannel& channel, ChatWindowSide& window, ChatTransportOptions options = {});
    ~ChatTransportThread(); // Stop()
    ChatTransportThread(const ChatTransportThread&) = delete;
    ChatTransportThread& operator=(const ChatTransportThread&) = delete;

    // Starts the thread (Idle until startEvent). quitEvent is cleared first. False when the thread
    // cannot be created or already runs.
    bool Start();
    // Signals quitEvent, waits for the thread to end and releases its handle. Safe to call twice.
    void Stop();

    // The running thread's handle (signalled once it has ended), null when not started.
    HANDLE Handle() const { return thread_; }

private:
    ChatTransportContext context_;
    HANDLE thread_ = nullptr;
};
