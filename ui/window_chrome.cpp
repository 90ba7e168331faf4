/*
 * Answers a window's frame messages itself, so that the skin and not the system frame decides what
 * is drawn and where the window is dragged. A window offers its messages to HandleMessage first:
 * true ends the message with lRes, false leaves it to the window's own cases and then to PassOn.
 * The hit test and the corner cut take their measures from the paint manager, which OnCreate binds
 * to the window and has the skin built with.
 */
#include "ui/window_chrome.h"

#include <cwchar>

#include "toolkit/controls/control_ui.h"
#include "toolkit/dialog_builder.h"

namespace {
// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so clearing it removes both frame bits.
constexpr DWORD kCaptionStyleMask = ~WS_CAPTION;
constexpr DWORD kClipStyles = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

bool IsClientClass(LPCTSTR className)
{
    return className != nullptr
        && (std::wcscmp(className, L"Button") == 0 || std::wcscmp(className, L"Option") == 0
            || std::wcscmp(className, L"Text") == 0);
}
} // namespace

CWindowChrome::CWindowChrome(CWindowWnd& window, CPaintManagerUI& manager, INotifyUI& receiver, LPCTSTR skinFile,
                             std::function<void()> creationStep)
    : window_(window)
    , manager_(manager)
    , receiver_(receiver)
    , skinFile_(skinFile)
    , creationStep_(std::move(creationStep))
{
}

bool CWindowChrome::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes)
{
    HWND hwnd = window_.GetHWND();
    switch (uMsg) {
    case WM_CREATE:
        lRes = OnCreate();
        return true;
    // Returning 0 with the proposed rectangle unchanged makes the client area cover the whole
    // window, which leaves no frame to paint.
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        lRes = 0;
        return true;
    case WM_NCACTIVATE:
        if (IsIconic(hwnd))
            return false;
        // TRUE lets a deactivation go ahead; on activation the system ignores the value. The
        // default handling is skipped because it would draw a title bar.
        lRes = wParam == 0 ? TRUE : FALSE;
        return true;
    case WM_NCHITTEST:
        lRes = HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_SIZE: {
        const SIZE corner = manager_.GetRoundCorner();
        if (!IsIconic(hwnd) && (corner.cx != 0 || corner.cy != 0)) {
            RECT rc;
            GetWindowRect(hwnd, &rc);
            // The region leaves out its right and bottom edges, hence the + 1: a window 400 wide
            // gets a region ending at 401.
            HRGN region
                = CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner.cx, corner.cy);
            // The system owns the region after this call, so it must not be deleted or used again
            // here.
            SetWindowRgn(hwnd, region, TRUE);
        }
        return false;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        MONITORINFO monitor;
        if (info != nullptr && GetMonitorInfo(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
            // The work area in the monitor's own coordinates.
            info->ptMaxPosition.x = monitor.rcWork.left - monitor.rcMonitor.left;
            info->ptMaxPosition.y = monitor.rcWork.top - monitor.rcMonitor.top;
            info->ptMaxSize.x = monitor.rcWork.right - monitor.rcWork.left;
            info->ptMaxSize.y = monitor.rcWork.bottom - monitor.rcWork.top;
        }
        return false;
    }
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing: 0xF063 still counts as SC_CLOSE (0xF060).
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            PostQuitMessage(0);
            lRes = 0;
            return true;
        }
        lRes = window_.CWindowWnd::HandleMessage(uMsg, wParam, lParam);
        return true;
    default:
        return false;
    }
}

LRESULT CWindowChrome::PassOn(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    if (manager_.MessageHandler(uMsg, wParam, lParam, lRes))
        return lRes;
    return window_.CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// The caption's left and right are insets from the client edges, while top and bottom are plain y
// positions. With a client width of 800 and a caption of left 10, top 0, right 20, bottom 30, x
// from 10 to 779 and y from 0 to 29 can drag. A point where no control is found stays HTCLIENT.
LRESULT CWindowChrome::HitTest(POINT screenPoint) const
{
    HWND hwnd = window_.GetHWND();
    POINT pt = screenPoint;
    ScreenToClient(hwnd, &pt);
    RECT client;
    GetClientRect(hwnd, &client);
    const RECT& caption = manager_.GetCaptionRect();
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top
        && pt.y < caption.bottom) {
        CControlUI* control = manager_.FindControl(pt);
        if (control != nullptr && !IsClientClass(control->GetClass()))
            return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT CWindowChrome::OnCreate()
{
    HWND hwnd = window_.GetHWND();
    const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & kCaptionStyleMask) | kClipStyles));
    manager_.Init(hwnd);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skinFile_.GetData(), nullptr, nullptr, &manager_);
    // A skin that cannot be read leaves an empty window; the window-specific step still runs.
    if (root != nullptr)
        manager_.AttachDialog(root);
    // Registered before the creation step, and also when no skin was attached, so the step has to
    // cope with controls that are not there.
    manager_.AddNotifier(&receiver_);
    if (creationStep_)
        creationStep_();
    return 0;
}
