#pragma once
// CWindowChrome: the window-message handling that every window of the program shares: borderless
// (no caption, no system frame), dragged by the skin's caption area except over buttons, options
// and texts, cut to the skin's round corners, maximised to its monitor's work area, and the
// system close command (window manager close, Alt+F4) posting the quit message.
//
// A window holds one as a member beside its paint manager and routes every message through it:
//
//   LRESULT CMyWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
//   {
//       LRESULT lRes = 0;
//       if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))   // the shared steps
//           return lRes;
//       if (uMsg == WM_LANGUAGE_CHANGED) { ...; return 0; }      // the window's own messages
//       return chrome_.PassOn(uMsg, wParam, lParam);             // paint manager, then default
//   }
//
// UI thread only.

#include <functional>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"

class CWindowChrome
{
public:
    // skinFile: the skin in the resource folder; receiver: registered for the paint manager's
    // notifications; creationStep: the window's own step of WM_CREATE, run after the skin has been
    // attached (may be empty). The references must outlive the chrome (members of the window).
    CWindowChrome(CWindowWnd& window, CPaintManagerUI& manager, INotifyUI& receiver, LPCTSTR skinFile,
                  std::function<void()> creationStep = {});

    // Returns true with lRes when the message is finished: WM_CREATE, WM_NCCALCSIZE, WM_NCPAINT,
    // WM_NCACTIVATE of a window that is not minimised, WM_NCHITTEST, WM_SYSCOMMAND. WM_SIZE and
    // WM_GETMINMAXINFO do their part and return false, as does every other message.
    bool HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // The last step for messages the window does not finish itself: the paint manager's
    // MessageHandler, then the toolkit's default handling (CWindowWnd::HandleMessage).
    LRESULT PassOn(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // The hit test on its own: HTCAPTION or HTCLIENT for a point in screen coordinates.
    LRESULT HitTest(POINT screenPoint) const;

private:
    LRESULT OnCreate();

    CWindowWnd& window_;
    CPaintManagerUI& manager_;
    INotifyUI& receiver_;
    CDuiString skinFile_;
    std::function<void()> creationStep_;
};
