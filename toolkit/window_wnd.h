#pragma once
// CWindowWnd: a native window whose window messages reach the virtual HandleMessage.
//
// Life: Create makes the window and sends WM_CREATE (a -1 result destroys it and Create returns
// null). DestroyWindow (or the default handling of WM_CLOSE) first destroys the windows this one
// owns, then sends WM_DESTROY to this window and, parent first, to its child windows, and then
// the final messages children first: WM_NCDESTROY reaches HandleMessage and OnFinalMessage runs,
// which may delete the object. A window created with a parent and WS_CHILD is a child window
// placed in the parent's client area; with a parent and without WS_CHILD it is an owned top-level
// window (the owner is the parent's top-level window).
//
// Threads: everything here runs on the UI thread, except PostMessage.

#include "toolkit/window_messages.h"

namespace toolkit {
struct WindowAccess;
}

class CWindowWnd
{
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // Creates the window. x, y: position in the parent's client area for a child window, else on
    // the screen; CW_USEDEFAULT leaves the position (0, 0) and the size 400 x 300. WS_VISIBLE
    // shows the window once WM_CREATE has been handled. The skin may resize the window in
    // WM_CREATE (CPaintManagerUI::AttachDialog). The size, and a child window's position, are
    // skin pixels (96 DPI), as everything of a skin: on Win32 they are scaled to the DPI of the
    // parent window (a child) or of the monitor at x, y; Qt scales its pixels itself.
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                HMENU hMenu = nullptr);

    void ShowWindow(bool bShow = true, bool bTakeFocus = true);

    // Shows the window, disables its owner, and runs a nested message loop until the window no
    // longer exists; then enables the owner again and returns the close code of the WM_CLOSE that
    // ended the window (0 when it ended otherwise). A quit message ends the loop at once with 0,
    // leaves the window as it is, and is passed on so that every outer loop ends too. The object
    // may have been deleted (OnFinalMessage) when this returns: touch no member afterwards.
    UINT ShowModal();

    // Posts WM_CLOSE with nRet as the close code (wParam).
    void Close(UINT nRet = IDOK);

    // Destroys a window, as DestroyWindow does, but a shown top-level window is not hidden
    // first: under Wine on an X server without a window manager, hiding a window that Wine handed
    // to the window manager (every activated one) waits 2 s for a withdrawal that nobody
    // confirms. Destroyed while it is marked hidden, it goes with its X window at once there; on
    // Windows it leaves the screen with its destruction all the same, and what it covered is
    // drawn again. The default handling of WM_CLOSE destroys this way.
    static void DestroyAtOnce(HWND hwnd);

    // Centres the window over its owner (or parent window) when it has one, else in the work area
    // of its monitor; a child window is centred in its parent's client area.
    void CenterWindow();

    void ResizeClient(int cx = -1, int cy = -1);

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

    // Virtual operations, in slot order.
    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const; // null: no superclass
    virtual UINT GetClassStyle() const; // 0 unless overridden
    // The default handling, which overrides pass unhandled messages to (call it qualified,
    // CWindowWnd::HandleMessage): WM_CLOSE destroys the window; WM_SYSCOMMAND SC_CLOSE sends
    // WM_CLOSE 0, SC_MINIMIZE minimises, SC_MAXIMIZE maximises to the WM_GETMINMAXINFO rectangle,
    // SC_RESTORE restores; WM_NCHITTEST gives HTCLIENT; WM_NCLBUTTONDOWN on HTCAPTION moves the
    // window with the mouse, WM_NCLBUTTONDBLCLK on HTCAPTION maximises or restores it when its
    // style has WS_MAXIMIZEBOX; WM_NCACTIVATE gives TRUE; everything else 0.
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Called once the window and its children are gone (after WM_NCDESTROY). m_hWnd is already
    // null; hWnd is the handle the window had.
    virtual void OnFinalMessage(HWND hWnd);

protected:
    HWND m_hWnd = nullptr;

private:
    friend struct toolkit::WindowAccess;
};
