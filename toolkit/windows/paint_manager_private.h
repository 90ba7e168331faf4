#pragma once
// The Win32 backend's state of one paint manager, and what its controls ask of it.

#include <atomic>

#include "toolkit/paint_manager_state.h"
#include "toolkit/paint_manager_ui.h"

class CControlUI;
class CButtonUI;

// Posted to the paint window when controls changed from any thread: the UI thread lays out (when
// asked), brings the native children in step and repaints.
inline constexpr UINT kToolkitUpdateMessage = WM_APP + 0x3F0;
// Posted for an asynchronous notification (SendNotify with bAsync); lParam a heap TNotifyUI.
inline constexpr UINT kToolkitNotifyMessage = WM_APP + 0x3F1;
// Sent by a window whose DPI changed to its child windows: wParam the new DPI. The system tells
// child windows with WM_DPICHANGED_AFTERPARENT (without the DPI) on Windows 10 1703 and later
// only, and Wine never; the toolkit's windows take either.
inline constexpr UINT kToolkitDpiMessage = WM_APP + 0x3F2;
// WM_DPICHANGED_AFTERPARENT (Windows 10 1703), which the headers for Windows 7 leave out.
inline constexpr UINT kDpiChangedAfterParentMessage = 0x02E3;

// The Win32 backend's part of a paint manager: its update requests and the pointer's state.
struct PaintManagerPrivate : toolkit::PaintManagerState
{
    std::atomic<bool> updatePosted {false};
    std::atomic<bool> relayoutWanted {false};

    CControlUI* hot = nullptr; // UI thread: control under the pointer
    CButtonUI* pressed = nullptr; // UI thread: the button the left button went down on
    CControlUI* focused = nullptr; // UI thread: the control with the keyboard focus while the window has it
    CButtonUI* keyPressed = nullptr; // UI thread: the focused button held down by the space bar
    bool trackingLeave = false;

    // Any thread: asks the UI thread to bring the window in step with its controls.
    void RequestUpdate(bool relayout);
};

namespace toolkit {

// UI thread: lays out the tree in the client area, then places and updates the native children.
void LayoutTree(PaintManagerPrivate& d);
// UI thread: the window is drawn at dpi from now on: its fonts, layout and child windows follow.
// A top-level window takes the suggested rectangle (WM_DPICHANGED's), or else keeps its top-left
// corner and scales its size by the change.
void ApplyDpi(PaintManagerPrivate& d, int dpi, const RECT* suggested);
// The Win32 backend's native children: created when a tree is attached, kept in step on update.
void CreateNativeChildren(CControlUI* root, HWND parent);
void SyncNativeChildren(CControlUI* root);
// The DPI a control is drawn at: its window's (96 before it has one).
const CDPI& DpiOf(const CControlUI& control);
// The toolkit's key and focus handling for the control's native child (a new one, too).
void AttachNativeChild(CControlUI& control);
// The user changed the text of a control's native child (EN_CHANGE): the control takes it over.
void NativeTextChanged(CControlUI* control);
// Enter and Esc in a window outside an edit: the skin's default and cancel buttons.
bool HandleWindowKey(CPaintManagerUI* manager, WPARAM key);

} // namespace toolkit
