#pragma once
// The chat transport thread: exchanges chat datagrams with one peer over UDP port kChatPort.
//
// States: Idle (no sockets) -> Starting (binding) -> Connected (both sockets open, reading) ->
// Idle again on stopEvent; Ended on quitEvent. A failure while starting closes whatever it had
// opened and returns to Idle, so the next startEvent tries again.
//
// Idle wait (no time limit), first signalled in this order: quitEvent (end), startEvent (start,
// after closing any pair still open), stopEvent (close the sockets, disable "btn_send"), sendEvent
// (flush; while no sending socket is open the queue is kept for the first send after a start).
// Connected wait (connectedWaitMs, then simply again): the read notification (receive), quitEvent
// (end), stopEvent (close both sockets, disable "btn_send", Idle), startEvent (another peer:
// close the pair and start again), sendEvent (flush).
//
// Threads: the procedure runs on its own thread and calls the window side from there; each start
// takes the peer handed over with ChatChannel::Start (TakeStart) and keeps its own copy, and tells
// the window whom it talks to (ChatStarted) or that it talks to nobody (ChatStopped).

#include <functional>

#include "chat/chat_channel.h"
#include "chat/chat_window_side.h"
#include "platform/winsock.h"

constexpr unsigned short kChatPort = 12345;

struct ChatTransportOptions
{
    int bindAttempts = 30; // tries per socket before the start is given up
    DWORD bindRetryPauseMs = 300; // pause after a failed try (quitEvent cuts it short)
    DWORD connectedWaitMs = 1000; // the connected wait's wake-up
    // Fetches the receiving socket's pending network events (WSAEnumNetworkEvents); replaceable so
    // that tests can make the fetch fail.
    std::function<int(SOCKET, HANDLE, WSANETWORKEVENTS*)> fetchNetworkEvents = WSAEnumNetworkEvents;
};

// The thread's argument. The channel and the window side must outlive the thread.
struct ChatTransportContext
{
    ChatChannel* channel = nullptr;
    ChatWindowSide* window = nullptr;
    ChatTransportOptions options;
};

// Thread procedure; parameter is a ChatTransportContext*. Returns 0 when quitEvent ends it, 1 when
// its arguments are unusable or a wait fails.
DWORD WINAPI ChatTransport(LPVOID parameter);
