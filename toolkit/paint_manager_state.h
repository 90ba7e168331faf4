#pragma once
// What a paint manager holds whatever draws its window: the window, the control tree, the
// notification receivers and the skin's window attributes; and the steps on them that both
// backends take alike. Each backend's private part of the paint manager derives from it. UI
// thread.

#include <string>
#include <vector>

#include "toolkit/core/dpi.h"
#include "toolkit/window_messages.h"

class CControlUI;
class CPaintManagerUI;
class INotifyUI;
struct TNotifyUI;

namespace toolkit {

struct PaintManagerState
{
    HWND hwnd = nullptr;
    CControlUI* root = nullptr;
    std::vector<INotifyUI*> notifiers;
    // The skin's window attributes in skin pixels (96 DPI); the getters give them at dpi.
    RECT caption {};
    SIZE roundCorner {};
    SIZE initSize {};
    SIZE minInfo {};
    CDPI dpi; // the window's DPI (the Qt backend: always 96, Qt scales by itself)
    RECT captionInWindow {}; // what GetCaptionRect last returned
    std::wstring defaultButton;
    std::wstring cancelButton;
    bool windowInitSent = false;
};

// Gives every control of the tree below control its manager and its parent.
void SetManagerOfTree(CControlUI* control, CPaintManagerUI* manager, CControlUI* parent);
// Hands msg to every receiver, in the order they were added; a receiver removed by an earlier
// one (or with the window) while msg is handled is skipped.
void DeliverNotify(const PaintManagerState& state, TNotifyUI& msg);
// Enter (enter true) or Esc in the window: clicks the skin's default or cancel button. False
// when the skin names none or it is not an enabled, visible button.
bool ClickWindowButton(CPaintManagerUI* manager, bool enter);

} // namespace toolkit
