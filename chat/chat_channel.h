#pragma once
// What the chat window holds for its transport thread and what the session worker hands the peer
// through: the start request with its three addresses, the four events and the send queue.
//
// Threads: the session worker hands a peer over with Start (one message: the addresses are stored
// under startMutex, then startEvent is signalled); the transport takes it with TakeStart after its
// wait served startEvent and keeps its own copy. The window learns whom the chat talks to from the
// transport's report (ChatWindowSide::ChatStarted), never from here. sendQueue is guarded by
// sendQueueMutex.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_types.h"

// Whom a chat talks to: what the session worker hands the chat in one message.
struct ChatPeer
{
    std::string nodeAddress = {}; // this node's ZeroTier address, the label of own messages
    std::string localAddress = {}; // this PC's IPv4 address in the joined network, without prefix
    std::string peerAddress = {}; // the vehicle interface's IPv4 address, without prefix
    std::string peerLabel = {}; // the interface's label from its discovery reply (UTF-8); may be empty
    bool operator==(const ChatPeer&) const = default;
};

struct ChatChannel
{
    ChatChannel();
    ~ChatChannel();
    ChatChannel(const ChatChannel&) = delete;
    ChatChannel& operator=(const ChatChannel&) = delete;

    // Any thread: asks the transport to (re)start with peer. A request not yet taken is replaced.
    void Start(ChatPeer peer);
    // Transport thread, after its wait served startEvent: the peer asked for last.
    ChatPeer TakeStart();

    HANDLE quitEvent = nullptr; // manual reset: the transport ends
    HANDLE startEvent = nullptr; // auto reset: bind to localAddress and start
    HANDLE stopEvent = nullptr; // auto reset: close the sockets, back to idle
    HANDLE sendEvent = nullptr; // auto reset: flush the send queue

    std::mutex startMutex; // guards startRequest_
    std::mutex sendQueueMutex;
    std::deque<std::vector<unsigned char>> sendQueue; // encoded datagrams, oldest first

private:
    ChatPeer startRequest_;
};
