#include "chat/chat_channel.h"

#include "platform/synch.h"

ChatChannel::ChatChannel()
    : quitEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    , startEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    , stopEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    , sendEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

ChatChannel::~ChatChannel()
{
    for (HANDLE* event : {&quitEvent, &startEvent, &stopEvent, &sendEvent}) {
        if (*event != nullptr)
            CloseHandle(*event);
        *event = nullptr;
    }
}

void ChatChannel::Start(ChatPeer peer)
{
    {
        std::lock_guard<std::mutex> lock(startMutex);
        startRequest_ = std::move(peer);
    }
    SetEvent(startEvent);
}

ChatPeer ChatChannel::TakeStart()
{
    std::lock_guard<std::mutex> lock(startMutex);
    return startRequest_;
}
