// CMenuWnd: what every backend shares - the menu's skin, its receivers and its end after an item
// click. The window (size, place, closing on a click outside) is in qt/ and windows/menu_wnd.cpp.
#include "toolkit/menu_wnd.h"

#include "toolkit/controls/control_ui.h"
#include "toolkit/dialog_builder.h"

namespace {
INotifyUI* g_menuReceiver = nullptr;
} // namespace

CMenuWnd::CMenuWnd(HWND hParent)
    : parent_(hParent)
{
}

CMenuWnd::~CMenuWnd() = default;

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
