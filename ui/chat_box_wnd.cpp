#include "ui/chat_box_wnd.h"

#include <algorithm>

#include "chat/chat_send_queue.h"
#include "chat/chat_sender_label.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "session/message_text.h"
#include "toolkit/ui_lib.h"
#include "ui/ui_messages.h"

namespace {

// Posted to the window when received lines wait in the queue.
constexpr UINT kAppendPendingLines = WM_USER + 20;

} // namespace

CChatBoxWnd::CChatBoxWnd(bool startTransport)
    : chrome_(*this, m_pm, *this, L"chatbox.xml", [this] { OnCreate(); })
    , transport_(channel_, *this)
    , startTransport_(startTransport)
{
}

CChatBoxWnd::~CChatBoxWnd() = default;

LPCTSTR CChatBoxWnd::GetWindowClassName() const
{
    return L"UIRemoteInfoWnd";
}

UINT CChatBoxWnd::GetClassStyle() const
{
    return CS_DBLCLKS;
}

void CChatBoxWnd::OnCreate()
{
    // "btn_send" waits for the transport: it is enabled once the chat has a peer.
    SetSendButtonEnabled(false);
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
        break;
    case kAppendPendingLines: {
        std::lock_guard<std::mutex> lock(chatViewMutex);
        AppendPendingLocked();
        return 0;
    }
    case WM_LANGUAGE_CHANGED:
        if (CControlUI* root = m_pm.GetRoot())
            root->NeedUpdate();
        return 0;
    default:
        break;
    }
    return chrome_.PassOn(uMsg, wParam, lParam);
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
        if (msg.pSender == m_pm.FindControl(L"btn_send"))
            SendTypedText();
        else if (msg.pSender == m_pm.FindControl(L"btn_clear"))
            ClearInput();
    } else if (msg.sType == DUI_MSGTYPE_RETURN) {
        // Enter in the input sends as the button does (Shift+Enter makes a new line); only while
        // the button is enabled, so that Enter does no more than a click could.
        CControlUI* send = m_pm.FindControl(L"btn_send");
        if (msg.pSender == m_pm.FindControl(L"msg_send") && send != nullptr && send->IsEnabled())
            SendTypedText();
    }
}

void CChatBoxWnd::SendTypedText()
{
    CControlUI* input = m_pm.FindControl(L"msg_send");
    if (input == nullptr)
        return;
    std::wstring text = input->GetText().Str();
    std::wstring label = ChatSenderLabel(channel_.nodeAddress, channel_.localAddress);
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
    if (CControlUI* input = m_pm.FindControl(L"msg_send"))
        input->SetText(L"");
}

void CChatBoxWnd::AppendChatText(const std::wstring& text, bool own)
{
    AppendLine(text, own ? kOwnColour : kPeerColour);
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
    std::lock_guard<std::mutex> lock(chatViewMutex);
    if (IsUIThread()) {
        AppendPendingLocked();
        AppendLocked(text, colour);
        return;
    }
    pending_.push_back({text, colour});
    if (!appendPosted_)
        appendPosted_ = PostMessage(kAppendPendingLines, 0, 0) != 0;
}

void CChatBoxWnd::AppendPendingLocked()
{
    std::vector<PendingLine> lines;
    lines.swap(pending_);
    appendPosted_ = false;
    for (const PendingLine& line : lines)
        AppendLocked(line.text, line.colour);
}

void CChatBoxWnd::AppendLocked(const std::wstring& text, COLORREF colour)
{
    auto* list = dynamic_cast<CRichEditUI*>(m_pm.FindControl(L"msg_wnd"));
    if (list == nullptr)
        return;
    long start = list->GetTextLength();
    list->SetSel(start, start);
    list->ReplaceSel(text.c_str(), false);
    list->SetSel(start, list->GetTextLength());

    CHARFORMAT2W cf;
    cf.dwMask = CFM_COLOR | CFM_UNDERLINETYPE | CFM_LINK | CFM_UNDERLINE;
    cf.dwEffects = 0;
    cf.bUnderlineType = 0;
    cf.crTextColor = colour;
    list->SetSelectionCharFormat(cf);

    PARAFORMAT2 pf;
    pf.dwMask = PFM_STARTINDENT;
    pf.dxStartIndent = 0;
    list->SetParaFormat(pf);

    list->EndDown();
    list->SetSel(0, 0);
}

void CChatBoxWnd::SetSendButtonEnabled(bool enabled)
{
    if (CControlUI* button = m_pm.FindControl(L"btn_send")) {
        button->NeedUpdate();
        button->SetEnabled(enabled);
    }
}
