// CWindowWnd: what every backend shares - the calls that are the window functions' own (on
// Windows the system's, on Linux the toolkit's in qt/window_functions.cpp). Creation, the modal
// loop and the message routing are in qt/ and windows/window_wnd.cpp.
#include "toolkit/window_wnd.h"

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HMENU hMenu)
{
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                  hMenu);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus)
{
    if (m_hWnd == nullptr)
        return;
    ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::Close(UINT nRet)
{
    if (m_hWnd != nullptr)
        ::PostMessage(m_hWnd, WM_CLOSE, nRet, 0);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, uMsg, wParam, lParam);
}

LPCTSTR CWindowWnd::GetSuperClassName() const
{
    return nullptr;
}

UINT CWindowWnd::GetClassStyle() const
{
    return 0;
}

void CWindowWnd::OnFinalMessage(HWND) { }
