/*
 * Hands encoded datagrams from the queueing threads to the transport thread. Producers append
 * under the mutex and then signal sendEvent; the flush takes the whole queue in one step and sends
 * from its private copy, so the lock is never held during socket calls.
 */
#include "chat/chat_send_queue.h"

#include <deque>
#include <mutex>

#include "platform/synch.h"

namespace {

bool SendOne(SOCKET socket, const ChatDatagram& datagram, const sockaddr_in& peer)
{
    const auto* to = reinterpret_cast<const sockaddr*>(&peer);
    // Each would-block is followed by one bounded wait; the loop ends on the first wait that does
    // not report the socket writable, so it is bounded by the time-out.
    for (;;) {
        if (sendto(socket, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0, to,
                   sizeof peer)
            >= 0)
            return true;
        // Only a full send buffer is worth waiting for; any other error gives this datagram up at
        // once.
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        if (WaitSocketWritable(socket, kChatWritableWaitMs) != 1)
            return false;
    }
}

} // namespace

void QueueChatDatagram(ChatChannel& channel, ChatDatagram datagram)
{
    {
        std::lock_guard<std::mutex> lock(channel.sendQueueMutex);
        channel.sendQueue.push_back(std::move(datagram));
    }
    // Signalled after unlocking, so the woken thread does not run straight into a held mutex. The
    // event is auto-reset, so several signals may merge into one wake-up; that loses nothing
    // because a flush takes everything queued.
    SetEvent(channel.sendEvent);
}

size_t QueueChatMessage(ChatChannel& channel, const std::wstring& label, const std::wstring& text)
{
    std::vector<ChatDatagram> datagrams = EncodeChatMessage(label, text);
    if (datagrams.empty())
        return 0;
    {
        std::lock_guard<std::mutex> lock(channel.sendQueueMutex);
        for (auto& datagram : datagrams)
            channel.sendQueue.push_back(std::move(datagram));
    }
    SetEvent(channel.sendEvent);
    return datagrams.size();
}

size_t FlushSendQueue(ChatChannel& channel, SOCKET sendingSocket, const sockaddr_in& peer,
                      const std::function<void(const ChatDatagram&)>& onFailure)
{
    if (sendingSocket == INVALID_SOCKET)
        return 0;
    std::deque<ChatDatagram> taken;
    {
        std::lock_guard<std::mutex> lock(channel.sendQueueMutex);
        // The swap leaves the shared queue empty. A datagram added while this batch is being sent
        // stays there for the next flush, which its own signal triggers.
        taken.swap(channel.sendQueue);
    }
    size_t sent = 0;
    for (const ChatDatagram& datagram : taken) {
        if (SendOne(sendingSocket, datagram, peer))
            ++sent;
        else if (onFailure)
            onFailure(datagram);
    }
    return sent;
}
