#include "ui/main_frame.h"

#include <cwctype>

#include "app/program_version.h"
#include "toolkit/ui_lib.h"
#include "ui/chat_box_wnd.h"
#include "ui/remote_info_wnd.h"
#include "ui/ui_messages.h"

namespace {

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}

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
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    if (uMsg == WM_LANGUAGE_CHANGED) {
        OnLanguageChanged();
        return 0;
    }
    // The program is its main window: however that window goes (a close request from outside,
    // such as Windows' taskkill, included), the message loop ends and the shutdown runs.
    if (uMsg == WM_DESTROY)
        PostQuitMessage(0);
    return chrome_.PassOn(uMsg, wParam, lParam);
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
}

void CMainFrame::OnLanguageChanged()
{
    if (CControlUI* root = paintManager_.GetRoot())
        root->NeedUpdate();
    int count = PageOptionCount();
    for (int i = 0; i < count; ++i)
        if (pages_[i] != nullptr)
            ::PostMessage(pageHandles_[i], WM_LANGUAGE_CHANGED, 0, 0);
}
