#include "ui/main_frame.h"

#include <algorithm>
#include <cwctype>

#include "app/language_index.h"
#include "toolkit/ui_lib.h"
#include "ui/chat_box_wnd.h"
#include "ui/program_title.h"
#include "ui/remote_info_wnd.h"
#include "ui/ui_messages.h"
#include "version/program_version.h"

namespace {

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}

// The chat page option's text, and the mark it carries while messages wait unread.
constexpr int kChatOptionMessage = 109;
constexpr const wchar_t* kUnreadMark = L" \u25CF";

// The language menu's items by language index; the one in use is marked.
constexpr const wchar_t* kLanguageItems[] = {L"menu_english", L"menu_chinese"};
constexpr const wchar_t* kInUseMark = L"\u2713 ";

} // namespace

CMainFrame::CMainFrame()
    : chrome_(*this, paintManager_, *this, L"skin.xml", [this] { CreatePages(); })
{
}

CMainFrame::~CMainFrame() = default;

LPCTSTR CMainFrame::GetWindowClassName() const
{
    return L"UIMainFrame";
}

UINT CMainFrame::GetClassStyle() const
{
    return CS_DBLCLKS;
}

CWindowWnd* CMainFrame::GetPage(int i) const
{
    return i >= 0 && i < kPageCount ? pages_[i] : nullptr;
}

void CMainFrame::CreatePages()
{
    // A page whose window cannot be created has destroyed itself (its final message deletes it):
    // its page stays null and nothing touches it again.
    auto* session = new CRemoteInfoWnd();
    if (session->Create(m_hWnd, nullptr, kPageStyle, 0, kPageX, kPageY, kPageWidth, kPageHeight) != nullptr) {
        pages_[0] = session;
        pageHandles_[0] = session->GetHWND();
        session->ShowWindow(true);
    } else {
        session = nullptr;
    }

    auto* chat = new CChatBoxWnd();
    if (chat->Create(m_hWnd, nullptr, kPageStyle, 0, kPageX, kPageY, kPageWidth, kPageHeight) != nullptr) {
        pages_[1] = chat;
        pageHandles_[1] = chat->GetHWND();
        chat->ShowWindow(false);
    } else {
        chat = nullptr;
    }

    if (session != nullptr)
        session->chatWnd = chat;

    // The version labels of the title bar and the update log show the build's version.
    for (const wchar_t* name : {L"soft_ver", L"upd_log_ver"})
        if (CControlUI* version = paintManager_.FindControl(name))
            version->SetText(kProgramVersionWide);
    CMenuWnd::SetMenuReceiver(&menuNotify_);
    ShowProgramTitle(m_hWnd);
    ShowReleaseNotesOnlyOnTheirPage();
    PlacePages();
}

void CMainFrame::ShowReleaseNotesOnlyOnTheirPage()
{
    // The release notes are the frame's own skin under the page windows: hidden while another
    // page covers them, so that what cannot be seen does not count as showing (a screen reader
    // lists what shows).
    if (CControlUI* notes = paintManager_.FindControl(L"upd_log_page"))
        notes->SetVisible(currentPage_ == 2);
}

void CMainFrame::PlacePages()
{
    // The pages fill the frame below its header: enlarged or maximised, the content follows. The
    // header and the border are the skin's pixels, at the window's DPI.
    RECT client {};
    if (!::GetClientRect(m_hWnd, &client))
        return;
    const CDPI& dpi = *paintManager_.GetDPIObj();
    const int x = dpi.Scale(kPageX);
    const int y = dpi.Scale(kPageY);
    const int width = std::max<int>(client.right - client.left - 2 * x, 0);
    const int height = std::max<int>(client.bottom - client.top - y - dpi.Scale(1), 0);
    for (HWND page : pageHandles_)
        if (page != nullptr)
            ::MoveWindow(page, x, y, width, height, TRUE);
}

void CMainFrame::ShowChatOption()
{
    CControlUI* option = paintManager_.FindControl(L"chat_box");
    if (option == nullptr)
        return;
    CDuiString text = CPaintManagerUI::GetMultiLanguageString(kChatOptionMessage);
    if (chatUnread_)
        text += kUnreadMark;
    option->SetText(text.GetData());
}

void CMainFrame::OnChatUnread()
{
    auto* chat = dynamic_cast<CChatBoxWnd*>(pages_[1]);
    const bool inFront = IsInFront();
    if (currentPage_ == 1 && inFront) {
        // Shown: the user sees the message; the next one after a page switch is signalled again.
        if (chat != nullptr)
            chat->AcknowledgeUnread();
        return;
    }
    chatUnread_ = true;
    ShowChatOption();
    if (!inFront && flashWindowEx) {
        // The task bar button flashes until the window comes to the foreground.
        FLASHWINFO info {};
        info.cbSize = sizeof info;
        info.hwnd = m_hWnd;
        info.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
        info.uCount = 0;
        info.dwTimeout = 0;
        flashWindowEx(&info);
    }
}

bool CMainFrame::IsInFront() const
{
    if (m_hWnd == nullptr || ::IsIconic(m_hWnd))
        return false;
    // A dialog in front is owned by the frame or by one of its pages: a few steps up at most.
    constexpr int kMaxSteps = 8;
    HWND window = ::GetForegroundWindow();
    for (int step = 0; window != nullptr && step < kMaxSteps; ++step, window = ::GetParent(window))
        if (window == m_hWnd)
            return true;
    return false;
}

void CMainFrame::OnActivationChanged(bool active)
{
    // Either way the next message is signalled again: behind, it asks for attention; in front on
    // the chat page, it is read.
    if (auto* chat = dynamic_cast<CChatBoxWnd*>(pages_[1]))
        chat->AcknowledgeUnread();
    if (active && currentPage_ == 1 && chatUnread_) {
        chatUnread_ = false;
        ShowChatOption();
    }
}

void CMainFrame::MarkLanguageInUse(CMenuWnd& menu)
{
    const int inUse = GetCurrentLanguageIndex() == 1 ? 1 : 0;
    const int items = static_cast<int>(sizeof kLanguageItems / sizeof kLanguageItems[0]);
    for (int i = 0; i < items; ++i) {
        CControlUI* item = menu.GetManager().FindControl(kLanguageItems[i]);
        if (item == nullptr || i != inUse)
            continue;
        // The item keeps its name in its own language; the mark and the weight say "in use".
        item->SetText((std::wstring(kInUseMark) + item->GetText().Str()).c_str());
        item->SetAttribute(L"bold", L"true");
        item->SetAttribute(L"bkcolor", L"#FFE8EBFA");
        item->NeedUpdate();
    }
}

int CMainFrame::PageOptionCount() const
{
    auto* options = dynamic_cast<CContainerUI*>(paintManager_.FindControl(L"main_option"));
    if (options == nullptr)
        return 0;
    int count = options->GetCount();
    return count < kPageCount ? count : kPageCount;
}

LRESULT CMainFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    if (uMsg == WM_SIZE && wParam != SIZE_MINIMIZED)
        PlacePages(); // then the chrome's own sizing
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    if (uMsg == WM_LANGUAGE_CHANGED) {
        OnLanguageChanged();
        return 0;
    }
    // Every request that ends the program first tells the pages, before the window goes (hiding it
    // may take a while: Wine without a window manager waits 2 s for its withdrawal).
    if (uMsg == WM_PROGRAM_ENDING || uMsg == WM_CLOSE || (uMsg == WM_ENDSESSION && wParam != 0))
        TellPagesTheProgramEnds();
    if (uMsg == WM_PROGRAM_ENDING)
        return 0;
    // The program is its main window: however that window goes (a close request from outside,
    // such as Windows' taskkill, included), the message loop ends and the shutdown runs.
    if (uMsg == WM_DESTROY)
        PostQuitMessage(0);
    // The user's session ends (log-off, shut-down): the process does not outlive this message, so
    // the program ends here, as when it is closed: the pages stop their threads, which leave
    // every network. The object is gone afterwards.
    if (uMsg == WM_ENDSESSION && wParam != 0) {
        DestroyAtOnce(m_hWnd); // Windows allows only a few seconds after this message
        return 0;
    }
    if (uMsg == WM_CHAT_UNREAD) {
        OnChatUnread();
        return 0;
    }
    if (uMsg == WM_ACTIVATE)
        OnActivationChanged(LOWORD(wParam) != WA_INACTIVE); // then the default handling

    return chrome_.PassOn(uMsg, wParam, lParam);
}

void CMainFrame::TellPagesTheProgramEnds()
{
    for (HWND page : pageHandles_)
        if (page != nullptr && ::IsWindow(page))
            ::SendMessage(page, WM_PROGRAM_ENDING, 0, 0);
}

void CMainFrame::OnFinalMessage(HWND)
{
    CMenuWnd::SetMenuReceiver(nullptr);
    delete this;
}

void CMainFrame::Notify(TNotifyUI& msg)
{
    if (msg.pSender == nullptr)
        return;
    if (msg.sType == DUI_MSGTYPE_CLICK)
        OnClick(msg);
    else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED)
        OnSelectChanged(msg);
}

void CMainFrame::OnClick(TNotifyUI& msg)
{
    if (msg.pSender == paintManager_.FindControl(L"closebtn")) {
        // The close request is handled before the quit message ends the loop: the frame and its
        // pages are destroyed first, each page stopping its thread.
        TellPagesTheProgramEnds();
        Close(1);
        PostQuitMessage(0);
        return;
    }
    if (msg.pSender == paintManager_.FindControl(L"minbtn")) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    }
    if (EqualsIgnoringCase(msg.pSender->GetName(), L"menubtn")) {
        POINT point = msg.ptMouse;
        ClientToScreen(m_hWnd, &point);
        auto* menu = new CMenuWnd(m_hWnd);
        menu->Init(nullptr, L"menu_setting.xml", L"xml", point);
        MarkLanguageInUse(*menu);
    }
}

void CMainFrame::OnSelectChanged(TNotifyUI& msg)
{
    if (msg.pSender == paintManager_.FindControl(L"dev_mngr"))
        currentPage_ = 0;
    else if (msg.pSender == paintManager_.FindControl(L"chat_box"))
        currentPage_ = 1;
    else if (msg.pSender == paintManager_.FindControl(L"upd_log"))
        currentPage_ = 2;
    else {
        currentPage_ = -1;
        return;
    }
    int count = PageOptionCount();
    for (int i = 0; i < count; ++i)
        if (pages_[i] != nullptr)
            ::ShowWindow(pageHandles_[i], i == currentPage_ ? SW_SHOW : SW_HIDE);
    ShowReleaseNotesOnlyOnTheirPage();
    if (currentPage_ == 1 && chatUnread_) {
        chatUnread_ = false;
        if (auto* chat = dynamic_cast<CChatBoxWnd*>(pages_[1]))
            chat->AcknowledgeUnread();
        ShowChatOption();
    }
}

void CMainFrame::OnLanguageChanged()
{
    if (CControlUI* root = paintManager_.GetRoot())
        root->NeedUpdate();
    ShowProgramTitle(m_hWnd);
    // The option's text was set by hand once messages were marked: it follows the switch here.
    ShowChatOption();
    int count = PageOptionCount();
    for (int i = 0; i < count; ++i)
        if (pages_[i] != nullptr)
            ::PostMessage(pageHandles_[i], WM_LANGUAGE_CHANGED, 0, 0);
}
