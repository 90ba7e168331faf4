#pragma once
// What the chat transport needs of its window: appending a line to the message list and enabling
// or disabling "btn_send". The chat window implements it; tests and `rdiag chat` have their own.
//
// Threads: both operations are called on the transport thread (AppendChatText also on the UI
// thread for own lines). An implementation must return without waiting for the UI thread: the UI
// thread waits for the transport thread to end while the chat window is destroyed, so a window
// implementation posts the change to the UI thread instead of doing it in place.

#include <cstddef>
#include <string>

#include "chat/chat_channel.h"

class ChatWindowSide
{
public:
    virtual ~ChatWindowSide() = default;

    // Appends text to the message list: own = true in the own colour, false in the peer colour.
    // The text carries its own line feeds.
    virtual void AppendChatText(const std::wstring& text, bool own) = 0;

    // Enables (the transport has started) or disables (it has stopped) the button "btn_send".
    virtual void SetSendButtonEnabled(bool enabled) = 0;

    // The transport has started with peer (just before "btn_send" is enabled): whom the chat now
    // talks to, and the own label and address of what the user sends. The default does nothing.
    virtual void ChatStarted(const ChatPeer& peer) { (void)peer; }
    // The transport has stopped (the sockets are closed): the chat talks to nobody. The default
    // does nothing.
    virtual void ChatStopped() { }

    // A datagram of an own message could not be sent (the send failed, or the socket did not
    // become writable in time) and was dropped; text is the message text it carried (one piece of
    // a message that travels in several datagrams). A window marks that message as not sent; the
    // default does nothing.
    virtual void ReportSendFailure(const std::wstring& text) { (void)text; }

    // True while the window cannot keep up with what is received: the transport then drops whole
    // datagrams and counts them. The default never is.
    virtual bool IsBackedUp() const { return false; }
    // count received datagrams were dropped because the window was backed up; said once, when it
    // can show again, in order with the lines around the gap. The default does nothing.
    virtual void ReportDroppedMessages(size_t count) { (void)count; }
};
