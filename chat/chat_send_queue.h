#pragma once
// The chat window's send queue (ChatChannel::sendQueue under sendQueueMutex): the UI thread adds
// encoded datagrams, the transport thread sends them.

#include <cstddef>
#include <functional>
#include <string>

#include "chat/chat_channel.h"
#include "chat/chat_datagram.h"
#include "platform/winsock.h"

// Any thread. Appends the datagram at the tail under sendQueueMutex, unlocks, then signals
// sendEvent. The queue takes the datagram over.
void QueueChatDatagram(ChatChannel& channel, ChatDatagram datagram);

// Any thread (the chat window's send button). Encodes the message with EncodeChatMessage and
// queues its datagrams, in order, under one lock, then signals sendEvent once. Returns how many
// datagrams were queued: 0 when the message cannot be sent (its label is too long), which the
// caller should tell the user about.
size_t QueueChatMessage(ChatChannel& channel, const std::wstring& label, const std::wstring& text);

// How long one datagram may wait for the sending socket to become writable.
constexpr DWORD kChatWritableWaitMs = 5000;

// Transport thread. Sends every queued datagram, oldest first, from sendingSocket to peer. With
// sendingSocket == INVALID_SOCKET it returns at once and leaves the queue as it is. The entries
// are taken out under sendQueueMutex and sent after it is released, so the UI thread can queue
// while a send waits for the socket. A datagram that cannot be sent (a send error, or no writable
// socket within kChatWritableWaitMs) is dropped and handed to onFailure (when set); the rest are
// still sent. Returns how many were sent.
size_t FlushSendQueue(ChatChannel& channel, SOCKET sendingSocket, const sockaddr_in& peer,
                      const std::function<void(const ChatDatagram&)>& onFailure = {});
