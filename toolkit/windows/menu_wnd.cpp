// CMenuWnd in the Win32 backend: a top-most pop-up window sized to its items at its DPI. It closes
// on Esc and when it loses the activation (a click outside it).
#include "toolkit/menu_wnd.h"

#include "toolkit/windows/keyboard_focus.h"

namespace {
constexpr int kWidth = 120;
} // namespace

void CMenuWnd::OnMenuShown()
{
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
            // In skin pixels, scaled to the menu's DPI.
            const CDPI& dpi = *paintManager_.GetDPIObj();
            size = {dpi.Scale(kWidth), dpi.Scale(DefaultMenuHeight(root))};
        }
        // Kept on the work area of its monitor.
        MONITORINFO monitor {};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromPoint(point_, MONITOR_DEFAULTTONEAREST), &monitor);
        const POINT at = KeptOnWorkArea(point_, size, monitor.rcWork);
        SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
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
    default:
        break;
    }
    return HandleMenuMessage(uMsg, wParam, lParam);
}
