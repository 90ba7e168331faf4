// CWindowWnd in the Win32 backend: a window of the system's own, whose window procedure hands
// every message to HandleMessage.
#include "toolkit/window_wnd.h"

#include <algorithm>
#include <string>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/windows/dpi_awareness.h"

namespace toolkit {
// The window procedure's way into the object: the handle is known from WM_NCCREATE on, and
// after WM_NCDESTROY the object lets go of the window and gets its final message.
struct WindowAccess
{
    static LRESULT Dispatch(CWindowWnd& window, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE)
            window.m_hWnd = hwnd;
        if (msg == WM_NCDESTROY) {
            const LRESULT result = window.HandleMessage(msg, wParam, lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            window.m_hWnd = nullptr;
            window.OnFinalMessage(hwnd);
            return result;
        }
        return window.HandleMessage(msg, wParam, lParam);
    }
};
} // namespace toolkit

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWindowWnd* window = nullptr;
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        window = static_cast<CWindowWnd*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    } else {
        window = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (window == nullptr)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return toolkit::WindowAccess::Dispatch(*window, hwnd, msg, wParam, lParam);
}

} // namespace

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() = default;

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx, int cy,
                        HMENU hMenu)
{
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    if (instance == nullptr)
        instance = GetModuleHandleW(nullptr);
    const wchar_t* className = GetWindowClassName();
    WNDCLASSEXW wc {};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExW(instance, className, &wc)) {
        wc = WNDCLASSEXW {};
        wc.cbSize = sizeof(wc);
        wc.style = GetClassStyle();
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = className;
        if (RegisterClassExW(&wc) == 0)
            return nullptr;
    }
    // Skin pixels to the pixels of the DPI the window will be drawn at: a child window's parent's,
    // a top-level window's monitor's. A top-level window's position is the screen's own.
    const bool child = (dwStyle & WS_CHILD) != 0;
    CDPI dpi;
    if (child)
        dpi.SetDPI(toolkit::WindowDpi(hwndParent));
    else
        dpi.SetDPI(toolkit::PointDpi({x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y}));
    const auto scaled = [&dpi](int value) { return value == CW_USEDEFAULT ? value : dpi.Scale(value); };
    if (child) {
        x = scaled(x);
        y = scaled(y);
    }
    cx = scaled(cx);
    cy = scaled(cy);
    // The object's handle becomes valid in WM_NCCREATE; a failed creation leaves it null.
    HWND hwnd = CreateWindowExW(dwExStyle, className, pstrName != nullptr ? pstrName : L"", dwStyle, x, y, cx, cy,
                                hwndParent, hMenu, instance, this);
    return hwnd != nullptr ? m_hWnd : nullptr;
}

UINT CWindowWnd::ShowModal()
{
    HWND hwnd = m_hWnd;
    if (hwnd == nullptr)
        return 0;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    // The focus goes back where it was when the dialog ends (a page's button), else to the owner.
    HWND focusBefore = GetFocus();
    auto giveFocusBack = [&] {
        if (focusBefore != nullptr && IsWindow(focusBefore) && IsWindowEnabled(focusBefore)
            && GetAncestor(focusBefore, GA_ROOT) == owner)
            SetFocus(focusBefore);
        else
            SetFocus(owner);
    };
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    if (owner != nullptr)
        EnableWindow(owner, FALSE);
    UINT result = 0;
    MSG msg {};
    bool quit = false;
    // Touches no member: the object may delete itself when its window goes.
    while (IsWindow(hwnd)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            quit = got == 0;
            break;
        }
        if (msg.message == WM_CLOSE && msg.hwnd == hwnd) {
            result = static_cast<UINT>(msg.wParam);
            // The owner comes back before the dialog goes, so that it gets the activation.
            if (owner != nullptr) {
                EnableWindow(owner, TRUE);
                giveFocusBack();
            }
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (owner != nullptr && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        if (!quit)
            giveFocusBack();
    }
    if (quit) {
        // Passed on, so that every loop around this one ends too.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return 0;
    }
    return result;
}

void CWindowWnd::CenterWindow()
{
    if (m_hWnd == nullptr)
        return;
    RECT rc;
    GetWindowRect(m_hWnd, &rc);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const LONG style = GetWindowLongW(m_hWnd, GWL_STYLE);
    if ((style & WS_CHILD) != 0) {
        HWND parent = ::GetParent(m_hWnd);
        RECT area;
        GetClientRect(parent, &area);
        SetWindowPos(m_hWnd, nullptr, (area.right - w) / 2, (area.bottom - h) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    MONITORINFO monitor {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT area = work;
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &area);
    int x = (area.left + area.right - w) / 2;
    int y = (area.top + area.bottom - h) / 2;
    // Kept on the monitor's work area.
    x = std::max<int>(work.left, std::min<int>(x, work.right - w));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::ResizeClient(int cx, int cy)
{
    if (m_hWnd == nullptr)
        return;
    RECT client;
    GetClientRect(m_hWnd, &client);
    RECT window;
    GetWindowRect(m_hWnd, &window);
    const int width = (cx >= 0 ? cx : client.right) + (window.right - window.left) - client.right;
    const int height = (cy >= 0 ? cy : client.bottom) + (window.bottom - window.top) - client.bottom;
    SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A close request destroys the window, as the system's default does, without hiding a
    // top-level window first (DestroyAtOnce): hidden first under Wine, the network-number dialog
    // stayed on screen 2 s after Enter, and the attempt started as late.
    if (uMsg == WM_CLOSE) {
        DestroyAtOnce(m_hWnd);
        return 0;
    }
    return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::DestroyAtOnce(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return;
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if ((style & WS_CHILD) != 0 || (style & WS_VISIBLE) == 0) {
        DestroyWindow(hwnd);
        return;
    }
    RECT covered {};
    GetWindowRect(hwnd, &covered);
    SetWindowLongW(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    DestroyWindow(hwnd);
    RedrawWindow(nullptr, &covered, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
