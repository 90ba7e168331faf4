/*
 * Creates the four unnamed events unsignalled and closes them with the channel, so a thread that
 * waits on them must have ended before the channel is destroyed.
 */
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
