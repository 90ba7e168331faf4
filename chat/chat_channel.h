#pragma once
// What the chat window holds for its transport thread and what the session worker hands the peer
// through: the three addresses, the four events and the send queue.
//
// Threads: the session worker writes the addresses only before it signals startEvent; the
// transport reads localAddress while starting and peerAddress while flushing and receiving; the UI
// thread reads nodeAddress when the user sends. sendQueue is guarded by sendQueueMutex.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_types.h"

struct ChatChannel
{
    ChatChannel();
    ~ChatChannel();
    ChatChannel(const ChatChannel&) = delete;
    ChatChannel& operator=(const ChatChannel&) = delete;

    std::string nodeAddress; // this node's ZeroTier address, the label of own messages
    std::string localAddress; // this PC's IPv4 address in the joined network, without prefix
    std::string peerAddress; // the vehicle interface's IPv4 address, without prefix

    HANDLE quitEvent = nullptr; // manual reset: the transport ends
    HANDLE startEvent = nullptr; // auto reset: bind to localAddress and start
    HANDLE stopEvent = nullptr; // auto reset: close the sockets, back to idle
    HANDLE sendEvent = nullptr; // auto reset: flush the send queue

    std::mutex sendQueueMutex;
    std::deque<std::vector<unsigned char>> sendQueue; // encoded datagrams, oldest first
};
