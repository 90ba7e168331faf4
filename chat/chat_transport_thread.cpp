#include "chat/chat_transport_thread.h"

#include "platform/synch.h"
#include "platform/thread.h"

ChatTransportThread::ChatTransportThread(ChatChannel& channel, ChatWindowSide& window, ChatTransportOptions options)
    : context_ {&channel, &window, std::move(options)}
{
}

ChatTransportThread::~ChatTransportThread()
{
    Stop();
}

bool ChatTransportThread::Start()
{
    if (thread_ != nullptr)
        return false;
    ResetEvent(context_.channel->quitEvent);
    thread_ = CreateThread(nullptr, 0, ChatTransport, &context_, 0, nullptr);
    return thread_ != nullptr;
}

void ChatTransportThread::Stop()
{
    if (thread_ == nullptr)
        return;
    SetEvent(context_.channel->quitEvent);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}
