#pragma once
// The Win32 backend's keyboard focus. The drawn controls (buttons, options, menu items) have no
// window of their own: the paint manager keeps which of them has the focus, and its window holds
// the system's focus meanwhile; edits and rich edits take the system's focus in their native
// child. Tab and Shift+Tab go through the focus order of the top-level window: its own controls
// in skin order (toolkit/focus_order.h), then those of its visible, enabled child toolkit
// windows (the pages) in the order they were created, round from the last to the first. UI thread.

#include <windows.h>

class CControlUI;
class CPaintManagerUI;

namespace toolkit {

// A paint manager bound to its window (Init), and its end.
void RegisterManager(CPaintManagerUI* manager);
void UnregisterManager(CPaintManagerUI* manager);
// control of manager's tree has the system's focus now (its native child took it).
void RememberFocus(CPaintManagerUI* manager, CControlUI* control);

// Gives control of manager's tree the focus: its native child, or its window with the control
// marked as focused.
void FocusOn(CPaintManagerUI* manager, CControlUI* control);
// Tab (forward) or Shift+Tab from the window that has the focus now, within its top-level window.
// False when that window holds nothing that takes the focus.
bool MoveFocus(HWND from, bool forward);
// The focused control of manager no longer takes the focus (disabled or hidden): the focus goes
// on to the next one, as on Qt.
void PassOnLostFocus(CPaintManagerUI* manager);
// A top-level window got the focus back (a dialog in front of it ended, the user came back to
// it): the control of its own or of its pages that had the focus last takes it again, or, when
// that one no longer takes the focus, the next one. False when none of its controls had it.
bool RestoreFocus(HWND topLevel);
// Alt and typed in the window that has the focus now (hwnd, or a native child of it): clicks the
// control of its top-level window, or of that window's visible pages, whose mnemonic typed is
// (toolkit/mnemonic_target.h; the top-level window's own controls first). False when none answers.
bool ClickMnemonic(HWND hwnd, wchar_t typed);
// A click outside the controls took the keyboard to a window: what had the focus in its top-level
// window is not taken back, and no mark shows until a key moves the focus again.
void ForgetFocus(HWND hwnd);

} // namespace toolkit
