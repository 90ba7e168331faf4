#pragma once
// CChatBoxWnd: the chat page of the main frame. A message list ("msg_wnd", rich edit), an input
// ("msg_send"), "btn_send" and "btn_clear". It owns the chat's data (ChatChannel: the three
// addresses, the four events, the send queue) and the ChatTransport thread, which runs from the
// creation of its window until the window is destroyed.
//
// Threads: the window, its notifications and the send path run on the UI thread. The transport
// calls AppendChatText and SetSendButtonEnabled on its own thread; both return without waiting
// for the UI thread, because the UI thread waits for the transport on WM_DESTROY: a received line
// is queued under chatViewMutex for the UI thread, which appends the queued lines in order; the
// button keeps its state under its own lock.
//
// Delivery of received lines: the first line after a quiet spell is posted and shown at once;
// while more keep coming, the window's timer takes what waits, one batch a tick. A timer message
// comes only when no input, paint or posted message waits, so a peer that floods the chat never
// holds back what the user does (one post per line would: posted messages come before input). At
// most one batch waits (kMaxPendingLines); beyond it the transport drops whole datagrams
// (IsBackedUp) and says how many once it can show again.
// The session worker reaches the chat only through Channel(): it hands over a peer with
// ChatChannel::Start, and signals stopEvent on disconnect. The transport reports whom it talks to
// (ChatStarted, ChatStopped); the window keeps that copy under peerMutex_ for the label
// "chat_peer" and for the sender label of what the user sends.
//
// Ownership: created with new by the main frame; deletes itself after its window is gone.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "chat/chat_channel.h"
#include "chat/chat_transport_thread.h"
#include "chat/chat_window_side.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/window_chrome.h"

class CChatBoxWnd : public CWindowWnd, public INotifyUI, public ChatWindowSide
{
public:
    // Own lines in the program's blue, received lines in a dark teal: both stay readable on the
    // white list (contrast above 4.5:1) and are told apart at a glance.
    static constexpr COLORREF kOwnColour = RGB(52, 76, 168);
    static constexpr COLORREF kPeerColour = RGB(0, 121, 107);
    // The session log's error colour: a message that could not be sent.
    static constexpr COLORREF kErrorColour = RGB(255, 0, 0);
    // The note at the top of a list whose oldest lines were taken out.
    static constexpr COLORREF kNoteColour = RGB(96, 96, 96);
    // Message numbers: the failure line under a message that could not be sent; the count of
    // received messages dropped; the note that older lines were taken out.
    static constexpr int kNotSentMessage = 60;
    static constexpr int kDroppedMessage = 61;
    static constexpr int kOlderLinesRemovedMessage = 62;
    // "chat_peer": the label before the interface the chat talks to; the text while it talks to
    // nobody.
    static constexpr int kChatPeerMessage = 153;
    static constexpr int kNoChatPeerMessage = 154;
    // The list keeps the newest kMaxEntries appends (a received message is two, an own message
    // one, so at least the last 500 messages); it is trimmed back to that once it holds
    // kTrimEntries more, so that the cost of a trim (the rich edit draws what is left afresh) is
    // shared by many appends. What a rich edit holds costs: under Wine about 4 KiB a line.
    static constexpr size_t kMaxEntries = 1000;
    static constexpr size_t kTrimEntries = 500;
    // One batch: lines waiting for the UI thread beyond which the transport drops what arrives
    // (and counts it); the UI thread takes them at the latest kDeliveryIntervalMs after the last.
    static constexpr size_t kMaxPendingLines = 200;
    static constexpr UINT kDeliveryIntervalMs = 20;

    // startTransport false keeps the transport thread from starting, so that a test sees the
    // channel's events and queue exactly as the window left them.
    explicit CChatBoxWnd(bool startTransport = true);
    ~CChatBoxWnd() override;

    LPCTSTR GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

    void Notify(TNotifyUI& msg) override;

    // Appends text to "msg_wnd" in the own or the peer colour, never underlined, never a link,
    // start indent 0, scrolled to the end: at once on the UI thread, posted from any other. Lines
    // appear in call order either way.
    void AppendChatText(const std::wstring& text, bool own) override;
    // Any thread.
    void SetSendButtonEnabled(bool enabled) override;
    // Any thread (the transport's): "chat_peer" names the interface the chat talks to (its label
    // and address), and own messages are labelled from peer from now on.
    void ChatStarted(const ChatPeer& peer) override;
    // Any thread: "chat_peer" says that no interface is chatted with.
    void ChatStopped() override;
    // Any thread (the transport's): appends a short line in the error colour, message 60 and the
    // beginning of the message text, under the message that could not be sent.
    void ReportSendFailure(const std::wstring& text) override;
    // Any thread: true while kMaxPendingLines lines wait for the UI thread.
    bool IsBackedUp() const override;
    // Any thread: "N <message 61>" in the error colour, in order with the received lines.
    void ReportDroppedMessages(size_t count) override;

    // UI thread: the frame has seen the arrival (or the page is shown); the next peer message is
    // signalled again with WM_CHAT_UNREAD.
    void AcknowledgeUnread() { unreadSignalled_ = false; }

    ChatChannel& Channel() { return channel_; }
    CPaintManagerUI& GetPaintManager() { return paintManager_; }

private:
    struct PendingLine
    {
        std::wstring text;
        COLORREF colour = kPeerColour;
    };

    // How received lines reach the UI thread (see the top of this file).
    enum class Delivery {
        kIdle, // nothing waits; the next line posts
        kPosted, // a post is on its way
        kTimed, // the delivery timer runs
    };

    void OnCreate();
    // UI thread: the posted delivery or a tick of the delivery timer.
    void DeliverPending(bool posted);
    // Any thread: tells the frame once that peer messages arrived.
    void SignalUnread();
    // UI thread, chatViewMutex held: the queued lines, one append per run of one colour, then the
    // trim.
    void AppendPendingLocked();
    // UI thread, chatViewMutex held: takes the oldest entries out beyond kMaxEntries.
    void TrimLocked();
    // Any thread: at once on the UI thread, else queued for it in call order.
    void AppendLine(const std::wstring& text, COLORREF colour);
    void AppendLocked(const std::wstring& text, COLORREF colour);
    void SendTypedText();
    // Any thread: writes "chat_peer" from peer_ in the language loaded last.
    void ShowPeer();
    void ClearInput();

    CPaintManagerUI paintManager_;
    CWindowChrome chrome_;
    ChatChannel channel_;
    ChatTransportThread transport_;
    bool startTransport_;
    mutable std::mutex peerMutex_; // guards peer_
    ChatPeer peer_; // whom the transport talks to; empty addresses while it talks to nobody
    mutable std::mutex chatViewMutex; // serialises appends; guards what follows
    std::vector<PendingLine> pending_;
    Delivery delivery_ = Delivery::kIdle;
    std::deque<long> entryLengths_; // length of every entry in the list, oldest first
    long trimNoteLength_ = 0; // length of the note at the top, 0 before the first trim
    std::atomic<bool> unreadSignalled_ {false}; // WM_CHAT_UNREAD posted and not acknowledged
    HWND unreadReceiver_ = nullptr; // the parent, taken at creation; a post to none goes nowhere
};
