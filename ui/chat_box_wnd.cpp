#include "ui/chat_box_wnd.h"

#include <algorithm>

#include "chat/chat_send_queue.h"
#include "chat/chat_sender_label.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "session/message_text.h"
#include "toolkit/ui_lib.h"
#include "ui/coloured_text.h"
#include "ui/ui_messages.h"

namespace {

// Posted to the window when received lines wait in the queue.
constexpr UINT kAppendPendingLines = WM_USER + 20;
// The timer that takes received lines while they keep coming.
constexpr UINT_PTR kDeliveryTimer = 1;

} // namespace

CChatBoxWnd::CChatBoxWnd(bool startTransport)
    : chrome_(*this, paintManager_, *this, L"chatbox.xml", [this] { OnCreate(); })
    , transport_(channel_, *this)
    , startTransport_(startTransport)
{
}

CChatBoxWnd::~CChatBoxWnd() = default;

LPCTSTR CChatBoxWnd::GetWindowClassName() const
{
    return L"UIChatBoxWnd";
}

UINT CChatBoxWnd::GetClassStyle() const
{
    return CS_DBLCLKS;
}

void CChatBoxWnd::OnCreate()
{
    // "btn_send" waits for the transport: it is enabled once the chat has a peer.
    SetSendButtonEnabled(false);
    ShowPeer();
    unreadReceiver_ = ::GetParent(m_hWnd);
    if (startTransport_)
        transport_.Start();
}

LRESULT CChatBoxWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    switch (uMsg) {
    case WM_DESTROY:
        // Without a time limit: the transport notices quitEvent within one of its waits.
        SetEvent(channel_.quitEvent);
        transport_.Stop();
        ::KillTimer(m_hWnd, kDeliveryTimer);
        break;
    case kAppendPendingLines:
        DeliverPending(true);
        return 0;
    case WM_TIMER:
        if (wParam != kDeliveryTimer)
            break;
        DeliverPending(false);
        return 0;
    case WM_LANGUAGE_CHANGED:
        ShowPeer();
        if (CControlUI* root = paintManager_.GetRoot())
            root->NeedUpdate();
        return 0;
    default:
        break;
    }
    return chrome_.PassOn(uMsg, wParam, lParam);
}

void CChatBoxWnd::DeliverPending(bool posted)
{
    std::lock_guard<std::mutex> lock(chatViewMutex);
    if (!posted && pending_.empty()) {
        // A quiet tick: the next line posts again.
        ::KillTimer(m_hWnd, kDeliveryTimer);
        delivery_ = Delivery::kIdle;
        return;
    }
    AppendPendingLocked();
    if (posted)
        delivery_ = ::SetTimer(m_hWnd, kDeliveryTimer, kDeliveryIntervalMs, nullptr) != 0 ? Delivery::kTimed
                                                                                          : Delivery::kIdle;
}

void CChatBoxWnd::OnFinalMessage(HWND)
{
    // The queue's datagrams and the events go with the channel.
    delete this;
}

void CChatBoxWnd::Notify(TNotifyUI& msg)
{
    if (msg.pSender == nullptr)
        return;
    if (msg.sType == DUI_MSGTYPE_CLICK) {
        if (msg.pSender == paintManager_.FindControl(L"btn_send"))
            SendTypedText();
        else if (msg.pSender == paintManager_.FindControl(L"btn_clear"))
            ClearInput();
    } else if (msg.sType == DUI_MSGTYPE_RETURN) {
        // Enter in the input sends as the button does (Shift+Enter makes a new line); only while
        // the button is enabled, so that Enter does no more than a click could.
        CControlUI* send = paintManager_.FindControl(L"btn_send");
        if (msg.pSender == paintManager_.FindControl(L"msg_send") && send != nullptr && send->IsEnabled())
            SendTypedText();
    }
}

void CChatBoxWnd::SendTypedText()
{
    CControlUI* input = paintManager_.FindControl(L"msg_send");
    if (input == nullptr)
        return;
    std::wstring text = input->GetText().Str();
    std::wstring label;
    {
        std::lock_guard<std::mutex> lock(peerMutex_);
        label = ChatSenderLabel(peer_.nodeAddress, peer_.localAddress);
    }
    input->SetText(L"");
    if (text.empty())
        return;
    if (QueueChatMessage(channel_, label, text) == 0) {
        // Nothing could be queued (a label beyond the format's limit): keep the text for the user.
        input->SetText(text.c_str());
        return;
    }
    AppendChatText(label + L":\n" + text + L"\n", true);
}

void CChatBoxWnd::ClearInput()
{
    if (CControlUI* input = paintManager_.FindControl(L"msg_send"))
        input->SetText(L"");
}

void CChatBoxWnd::AppendChatText(const std::wstring& text, bool own)
{
    AppendLine(text, own ? kOwnColour : kPeerColour);
    if (!own)
        SignalUnread();
}

void CChatBoxWnd::SignalUnread()
{
    // Once per unread period, so that a flooding peer does not flood the frame's queue too.
    if (!unreadSignalled_.exchange(true))
        ::PostMessage(unreadReceiver_, WM_CHAT_UNREAD, 0, 0);
}

void CChatBoxWnd::ReportSendFailure(const std::wstring& text)
{
    // Enough of the text to tell which message it was, cut at a whole character.
    constexpr size_t kQuotedUnits = 40;
    std::wstring quoted = text.substr(0, std::min(text.size(), kQuotedUnits));
    if (!quoted.empty() && quoted.back() >= 0xD800 && quoted.back() <= 0xDBFF)
        quoted.pop_back();
    for (wchar_t& c : quoted)
        if (c == L'\n' || c == L'\r')
            c = L' ';
    if (quoted.size() < text.size())
        quoted += L"\x2026";
    AppendLine(L"    " + MessageText(kNotSentMessage) + L" " + quoted + L"\n", kErrorColour);
}

void CChatBoxWnd::AppendLine(const std::wstring& text, COLORREF colour)
{
    // Line breaks as the list keeps them (a carriage return, alone or before a line feed, is one
    // line feed), so that the length of every entry is known without asking the control.
    std::wstring normalised;
    normalised.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            normalised.push_back(L'\n');
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            normalised.push_back(text[i]);
        }
    }
    std::lock_guard<std::mutex> lock(chatViewMutex);
    if (IsUIThread()) {
        pending_.push_back({std::move(normalised), colour});
        AppendPendingLocked();
        return;
    }
    pending_.push_back({std::move(normalised), colour});
    if (delivery_ == Delivery::kIdle && PostMessage(kAppendPendingLines, 0, 0) != 0)
        delivery_ = Delivery::kPosted;
}

bool CChatBoxWnd::IsBackedUp() const
{
    std::lock_guard<std::mutex> lock(chatViewMutex);
    return pending_.size() >= kMaxPendingLines;
}

void CChatBoxWnd::ReportDroppedMessages(size_t count)
{
    CDuiString line;
    line.Format(L"%lu %ls\n", static_cast<unsigned long>(count), MessageText(kDroppedMessage).c_str());
    AppendLine(line.Str(), kErrorColour);
}

void CChatBoxWnd::AppendPendingLocked()
{
    std::vector<PendingLine> lines;
    lines.swap(pending_);
    // Everything that arrived within one UI turn goes in with one append per run of one colour:
    // the list's cost is per append, not per line.
    for (size_t i = 0; i < lines.size();) {
        std::wstring run;
        size_t j = i;
        for (; j < lines.size() && lines[j].colour == lines[i].colour; ++j) {
            run += lines[j].text;
            entryLengths_.push_back(static_cast<long>(lines[j].text.size()));
        }
        AppendLocked(run, lines[i].colour);
        i = j;
    }
    TrimLocked();
}

void CChatBoxWnd::TrimLocked()
{
    if (entryLengths_.size() <= kMaxEntries + kTrimEntries)
        return;
    auto* list = dynamic_cast<CRichEditUI*>(paintManager_.FindControl(L"msg_wnd"));
    if (list == nullptr)
        return;
    long removed = 0;
    while (entryLengths_.size() > kMaxEntries) {
        removed += entryLengths_.front();
        entryLengths_.pop_front();
    }
    // The first trim puts the note in place of what it removes; later ones remove behind it.
    list->SetSel(trimNoteLength_, trimNoteLength_ + removed);
    if (trimNoteLength_ == 0) {
        const std::wstring note = MessageText(kOlderLinesRemovedMessage) + L"\n";
        list->ReplaceSel(note.c_str(), false);
        trimNoteLength_ = static_cast<long>(note.size());
        list->SetSel(0, trimNoteLength_);
        SetSelectionColour(*list, kNoteColour);
    } else {
        list->ReplaceSel(L"", false);
    }
    list->EndDown();
    list->SetSel(0, 0);
}

void CChatBoxWnd::AppendLocked(const std::wstring& text, COLORREF colour)
{
    if (auto* list = dynamic_cast<CRichEditUI*>(paintManager_.FindControl(L"msg_wnd")))
        AppendColouredText(*list, text, colour);
}

void CChatBoxWnd::ChatStarted(const ChatPeer& peer)
{
    {
        std::lock_guard<std::mutex> lock(peerMutex_);
        peer_ = peer;
    }
    ShowPeer();
}

void CChatBoxWnd::ChatStopped()
{
    {
        std::lock_guard<std::mutex> lock(peerMutex_);
        peer_.peerAddress.clear();
        peer_.peerLabel.clear();
    }
    ShowPeer();
}

void CChatBoxWnd::ShowPeer()
{
    CControlUI* shown = paintManager_.FindControl(L"chat_peer");
    if (shown == nullptr)
        return;
    ChatPeer peer;
    {
        std::lock_guard<std::mutex> lock(peerMutex_);
        peer = peer_;
    }
    std::wstring text;
    if (peer.peerAddress.empty()) {
        text = MessageText(kNoChatPeerMessage);
    } else {
        std::wstring who = WideFromUtf8(peer.peerAddress);
        if (!peer.peerLabel.empty())
            who = WideFromUtf8(peer.peerLabel) + L" (" + who + L")";
        text = LabelWith(MessageText(kChatPeerMessage), who);
    }
    shown->SetText(text.c_str());
}

void CChatBoxWnd::SetSendButtonEnabled(bool enabled)
{
    if (CControlUI* button = paintManager_.FindControl(L"btn_send")) {
        button->NeedUpdate();
        button->SetEnabled(enabled);
    }
}
