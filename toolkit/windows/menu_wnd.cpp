// CMenuWnd in the Win32 backend: a top-most pop-up window sized to its items at its DPI. It closes
// on Esc and when it loses the activation (a click outside it).
#include "toolkit/menu_wnd.h"

#include <algorithm>

#include "toolkit/controls/container_ui.h"
#include "toolkit/windows/keyboard_focus.h"

namespace {
constexpr int kItemHeight = 32;
constexpr int kWidth = 120;
} // namespace

void CMenuWnd::Init(CMenuElementUI*, LPCTSTR xml, LPCTSTR, POINT point)
{
    xml_ = CDuiString(xml != nullptr ? xml : L"");
    point_ = point;
    if (Create(parent_, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, point.x,
               point.y, 0, 0)
        == nullptr) {
        delete this;
        return;
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
    SetForegroundWindow(m_hWnd);
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        CControlUI* root = BuildMenu();
        if (root == nullptr)
            return -1;
        SIZE size = paintManager_.GetInitSize();
        if (size.cx <= 0 || size.cy <= 0) {
            int items = 0;
            if (auto* list = dynamic_cast<CContainerUI*>(root))
                items = list->GetCount();
            // In skin pixels, scaled to the menu's DPI.
            const CDPI& dpi = *paintManager_.GetDPIObj();
            size = {dpi.Scale(kWidth), dpi.Scale(std::max(kItemHeight, items * kItemHeight + 8))};
        }
        // Kept on the work area of its monitor.
        MONITORINFO monitor {};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromPoint(point_, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT work = monitor.rcWork;
        const int x = std::max(work.left, std::min(point_.x, work.right - size.cx));
        const int y = std::max(work.top, std::min(point_.y, work.bottom - size.cy));
        SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            Close(0);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            Close(0);
            return 0;
        }
        // The arrow keys go through the items as Tab does.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            toolkit::MoveFocus(m_hWnd, wParam == VK_DOWN);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // Closing a pop-up ends only the menu.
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
