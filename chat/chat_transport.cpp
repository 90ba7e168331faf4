#include "chat/chat_transport.h"

#include <chrono>

#include "chat/chat_datagram.h"
#include "chat/chat_send_queue.h"
#include "platform/receive_drops.h"
#include "platform/synch.h"

namespace {

// Reads per wake-up; whatever is still waiting makes the next wait return at once.
constexpr int kMaxReadsPerWakeup = 256;

// The system drops a datagram for a full receive buffer, so after a drop at least a buffer's worth
// is read before the queue is empty again: a queue emptied by its only datagram needs no look at
// the system's count, unless the last look is this old (other drops, such as under memory
// pressure, come without a full queue).
constexpr std::chrono::milliseconds kDropLookAtLeastEvery {1000};

bool ParseAddress(const std::string& text, unsigned short port, sockaddr_in& out)
{
    out = sockaddr_in {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}

class TransportRun
{
public:
    explicit TransportRun(const ChatTransportContext& context)
        : channel_(*context.channel)
        , window_(*context.window)
        , options_(context.options)
    {
    }
    ~TransportRun() { CloseSockets(); }

    DWORD Run();

private:
    enum class StartResult { kConnected, kFailed, kQuit };
    enum class ConnectedEnd { kIdle, kQuit, kRestart };

    StartResult Start();
    SOCKET OpenBoundSocket(const sockaddr_in& local, bool& quit);
    ConnectedEnd Connected();
    void Receive();
    // Adds what the system dropped for the receiving socket since the last look (a full receive
    // buffer) to the dropped count; nothing where the system does not tell.
    void CountSystemDrops();
    // Says how many datagrams were dropped since the last time, if any.
    void ReportDropped();
    void Flush();
    void CloseSockets();
    bool QuitSignalled() const { return WaitForSingleObject(channel_.quitEvent, 0) == WAIT_OBJECT_0; }

    ChatChannel& channel_;
    ChatWindowSide& window_;
    const ChatTransportOptions& options_;
    SOCKET sending_ = INVALID_SOCKET;
    SOCKET receiving_ = INVALID_SOCKET;
    HANDLE readEvent_ = nullptr;
    ChatPeer started_; // what the last start was asked for; transport thread only
    sockaddr_in peer_ {};
    size_t dropped_ = 0; // received datagrams dropped since the window last could show
    uint64_t systemDrops_ = 0; // the receiving socket's system drop count at the last look
    std::chrono::steady_clock::time_point lastDropLook_ {};
    size_t readsSinceEmpty_ = 0; // datagrams read since the receive queue was last found empty
};

DWORD TransportRun::Run()
{
    for (;;) {
        const HANDLE events[] = {channel_.quitEvent, channel_.startEvent, channel_.stopEvent, channel_.sendEvent};
        switch (WaitForMultipleObjects(4, events, FALSE, INFINITE)) {
        case WAIT_OBJECT_0:
            return 0;
        case WAIT_OBJECT_0 + 1:
            // A start served while connected (another peer) starts again at once.
            for (bool restart = true, wasConnected = false; restart; wasConnected = true) {
                restart = false;
                switch (Start()) {
                case StartResult::kQuit:
                    return 0;
                case StartResult::kFailed:
                    if (wasConnected)
                        window_.SetSendButtonEnabled(false); // the pair it had is closed
                    window_.ChatStopped();
                    break;
                case StartResult::kConnected:
                    switch (Connected()) {
                    case ConnectedEnd::kQuit:
                        return 0;
                    case ConnectedEnd::kRestart:
                        restart = true;
                        break;
                    case ConnectedEnd::kIdle:
                        break;
                    }
                    break;
                }
            }
            break;
        case WAIT_OBJECT_0 + 2:
            CloseSockets();
            window_.SetSendButtonEnabled(false);
            window_.ChatStopped();
            break;
        case WAIT_OBJECT_0 + 3:
            Flush();
            break;
        default:
            return 1;
        }
    }
}

TransportRun::StartResult TransportRun::Start()
{
    // A pair left open by a failed fetch of the network events is closed first, so the new pair is
    // never bound beside it.
    CloseSockets();
    started_ = channel_.TakeStart();
    sockaddr_in local {};
    const bool localValid = ParseAddress(started_.localAddress, 0, local);
    if (!ParseAddress(started_.peerAddress, kChatPort, peer_))
        return StartResult::kFailed;

    bool quit = false;
    if (localValid)
        sending_ = OpenBoundSocket(local, quit);
    if (sending_ == INVALID_SOCKET)
        return quit ? StartResult::kQuit : StartResult::kFailed;

    local.sin_port = htons(kChatPort);
    receiving_ = OpenBoundSocket(local, quit);
    readEvent_ = receiving_ != INVALID_SOCKET ? WSACreateEvent() : nullptr;
    if (readEvent_ == nullptr || WSAEventSelect(receiving_, readEvent_, FD_READ) != 0) {
        CloseSockets();
        return quit ? StartResult::kQuit : StartResult::kFailed;
    }
    systemDrops_ = 0;
    ReceiveDropCount(receiving_, &systemDrops_);
    lastDropLook_ = std::chrono::steady_clock::now();
    readsSinceEmpty_ = 0;
    window_.ChatStarted(started_);
    window_.SetSendButtonEnabled(true);
    return StartResult::kConnected;
}

SOCKET TransportRun::OpenBoundSocket(const sockaddr_in& local, bool& quit)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    int reuse = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    bool bound = false;
    for (int attempt = 1; attempt <= options_.bindAttempts && !bound; ++attempt) {
        bound = bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        if (!bound && WaitForSingleObject(channel_.quitEvent, options_.bindRetryPauseMs) == WAIT_OBJECT_0) {
            quit = true;
            break;
        }
    }
    u_long nonBlocking = 1;
    if (!bound || ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

TransportRun::ConnectedEnd TransportRun::Connected()
{
    for (;;) {
        const HANDLE events[]
            = {readEvent_, channel_.quitEvent, channel_.stopEvent, channel_.startEvent, channel_.sendEvent};
        switch (WaitForMultipleObjects(5, events, FALSE, options_.connectedWaitMs)) {
        case WAIT_TIMEOUT:
            // A flood that ended while the window was behind is counted once it has caught up.
            CountSystemDrops();
            if (dropped_ > 0 && !window_.IsBackedUp())
                ReportDropped();
            break;
        case WAIT_OBJECT_0: {
            WSANETWORKEVENTS networkEvents {};
            if (options_.fetchNetworkEvents(receiving_, readEvent_, &networkEvents) != 0)
                return ConnectedEnd::kIdle; // the sockets stay open; the next start or stop closes them
            if (networkEvents.lNetworkEvents & FD_READ)
                Receive();
            // A steady stream of datagrams keeps the read notification first in line; the window's
            // destruction must still end the thread.
            if (QuitSignalled())
                return ConnectedEnd::kQuit;
            break;
        }
        case WAIT_OBJECT_0 + 1:
            return ConnectedEnd::kQuit;
        case WAIT_OBJECT_0 + 2:
            CloseSockets();
            window_.SetSendButtonEnabled(false);
            window_.ChatStopped();
            return ConnectedEnd::kIdle;
        case WAIT_OBJECT_0 + 3:
            return ConnectedEnd::kRestart; // Start closes this pair before it binds the next
        case WAIT_OBJECT_0 + 4:
            Flush();
            break;
        default:
            return ConnectedEnd::kIdle;
        }
    }
}

void TransportRun::Receive()
{
    // Every datagram is read and decoded on its own, so a malformed one ends only itself and a
    // record can never run on into the next datagram. One spare byte tells a datagram that fills
    // the buffer from a larger one, which is never shown.
    unsigned char buffer[kChatReceiveBufferSize + 1];
    bool emptied = false; // read until nothing was queued (not stopped by the bound)
    for (int reads = 0; reads < kMaxReadsPerWakeup; ++reads) {
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        const auto got = recvfrom(receiving_, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            // Winsock reports a datagram larger than the buffer (consumed) and an earlier send's
            // ICMP error as errors of this read; neither ends the reading of what is queued.
            const int error = WSAGetLastError();
            if (error == WSAEMSGSIZE || error == WSAECONNRESET) {
                ++readsSinceEmpty_;
                continue;
            }
            emptied = true;
            break;
        }
        ++readsSinceEmpty_;
        const bool fromPeer = from.sin_family == AF_INET && from.sin_addr.s_addr == peer_.sin_addr.s_addr;
        if (!fromPeer || static_cast<size_t>(got) > kChatReceiveBufferSize || got == 0)
            continue;
        // Under a flood the window may fall behind: whole datagrams are dropped then, never a
        // part of one, and the count is said once the window can show again.
        if (window_.IsBackedUp()) {
            ++dropped_;
            continue;
        }
        ReportDropped();
        ShowChatDatagram(window_, buffer, static_cast<size_t>(got));
    }
    // What the system dropped came behind everything that was queued: the gap is said once
    // those lines are shown.
    if (emptied) {
        if (readsSinceEmpty_ > 1 || std::chrono::steady_clock::now() - lastDropLook_ >= kDropLookAtLeastEvery)
            CountSystemDrops();
        readsSinceEmpty_ = 0;
    }
    if (!window_.IsBackedUp())
        ReportDropped();
}

void TransportRun::CountSystemDrops()
{
    uint64_t now = 0;
    lastDropLook_ = std::chrono::steady_clock::now();
    if (receiving_ == INVALID_SOCKET || !ReceiveDropCount(receiving_, &now))
        return;
    // The system's counter is 32 bits wide and wraps.
    dropped_ += static_cast<uint32_t>(now - systemDrops_);
    systemDrops_ = now;
}

void TransportRun::ReportDropped()
{
    if (dropped_ > 0)
        window_.ReportDroppedMessages(dropped_);
    dropped_ = 0;
}

void TransportRun::Flush()
{
    FlushSendQueue(channel_, sending_, peer_, [this](const ChatDatagram& datagram) {
        for (const ChatRecord& record : DecodeChatDatagram(datagram.data(), datagram.size()).records)
            if (!record.sender)
                window_.ReportSendFailure(record.text);
    });
}

void TransportRun::CloseSockets()
{
    if (readEvent_ != nullptr) {
        WSACloseEvent(readEvent_);
        readEvent_ = nullptr;
    }
    for (SOCKET* s : {&sending_, &receiving_}) {
        if (*s != INVALID_SOCKET)
            closesocket(*s);
        *s = INVALID_SOCKET;
    }
}

} // namespace

DWORD WINAPI ChatTransport(LPVOID parameter)
{
    const auto* context = static_cast<const ChatTransportContext*>(parameter);
    if (context == nullptr || context->channel == nullptr || context->window == nullptr)
        return 1;
    TransportRun run(*context);
    return run.Run();
}
