// CMenuWnd: what every backend shares - the menu's skin, its receivers and its end after an item
// click. The window (size, place, closing on a click outside) is in qt/ and windows/menu_wnd.cpp.
#include "toolkit/menu_wnd.h"

#include <algorithm>

#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/dialog_builder.h"

namespace {
INotifyUI* g_menuReceiver = nullptr;
constexpr int kItemHeight = 32;
} // namespace

CMenuWnd::CMenuWnd(HWND hParent)
    : parent_(hParent)
{
}

CMenuWnd::~CMenuWnd() = default;

void CMenuWnd::Init(CMenuElementUI*, LPCTSTR xml, LPCTSTR, POINT point)
{
    xml_ = CDuiString(xml != nullptr ? xml : L"");
    point_ = point;
    // The record is marked as a pop-up before its window is shown (WS_VISIBLE is left out).
    if (Create(parent_, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, point.x,
               point.y, 0, 0)
        == nullptr) {
        delete this;
        return;
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
    OnMenuShown();
}

void CMenuWnd::SetMenuReceiver(INotifyUI* receiver)
{
    g_menuReceiver = receiver;
}

void CMenuWnd::AddReceiver(INotifyUI* receiver)
{
    if (receiver != nullptr)
        receivers_.push_back(receiver);
}

LPCTSTR CMenuWnd::GetWindowClassName() const
{
    return L"UIMenuWnd";
}

UINT CMenuWnd::GetClassStyle() const
{
    return CS_DBLCLKS;
}

void CMenuWnd::OnFinalMessage(HWND)
{
    delete this;
}

void CMenuWnd::Notify(TNotifyUI& msg)
{
    const std::vector<INotifyUI*> receivers = receivers_;
    if (g_menuReceiver != nullptr)
        g_menuReceiver->Notify(msg);
    for (INotifyUI* receiver : receivers)
        receiver->Notify(msg);
    if (msg.sType == DUI_MSGTYPE_ITEMCLICK)
        Close(0);
}

CControlUI* CMenuWnd::BuildMenu()
{
    paintManager_.Init(m_hWnd);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(xml_.GetData(), nullptr, nullptr, &paintManager_);
    if (root == nullptr || !paintManager_.AttachDialog(root)) {
        delete root;
        return nullptr;
    }
    paintManager_.AddNotifier(this);
    return root;
}

LRESULT CMenuWnd::HandleMenuMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_SYSCOMMAND:
        // Closing a pop-up (a click outside it, the window manager) ends only the menu.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            Close(0);
            return 0;
        }
        break;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        break;
    }
    LRESULT lRes = 0;
    if (paintManager_.MessageHandler(uMsg, wParam, lParam, lRes))
        return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

int CMenuWnd::DefaultMenuHeight(CControlUI* root)
{
    int items = 0;
    if (auto* list = dynamic_cast<CContainerUI*>(root))
        items = list->GetCount();
    return std::max(kItemHeight, items * kItemHeight + 8);
}

POINT CMenuWnd::KeptOnWorkArea(POINT point, SIZE size, const RECT& work)
{
    return {std::max(work.left, std::min(point.x, work.right - size.cx)),
            std::max(work.top, std::min(point.y, work.bottom - size.cy))};
}
