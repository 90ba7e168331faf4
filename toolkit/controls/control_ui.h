#pragma once
// CControlUI: a control of a skin's control tree, the base of every control.
//
// Ownership: a container owns its items; the paint manager owns the root. Threads: GetText,
// SetText, SetEnabled, IsEnabled, SetVisible and NeedUpdate may be called from any thread while
// the window lives; they never wait for the UI thread (the state is kept in the control under its
// own lock, the widget follows on the UI thread). Everything else is for the UI thread.
//
// Backends: the state and the skin attributes are kept and read in toolkit/core/control_state.h
// and by controls/control_ui.cpp for both. The Qt backend gives every control a widget
// (qt/control_widget.h, its own extension of the controls); the Win32 backend
// (windows/control_ui.cpp) paints the controls itself and gives only edits and rich edits a native
// child window. This header and the other control headers are the same for both.

#include <memory>

#include "toolkit/core/dui_string.h"
#include "toolkit/window_messages.h"

class CPaintManagerUI;
class CContainerUI;
struct ControlPrivate;
namespace toolkit {
struct ControlState;
} // namespace toolkit

class CControlUI
{
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The class name that the window chrome's hit test tests: "Control", "Container",
    // "VerticalLayout", "HorizontalLayout", "Label", "Text", "Button", "Option", "Edit",
    // "RichEdit", "MenuElement".
    virtual LPCTSTR GetClass() const;

    CDuiString GetName() const;
    void SetName(LPCTSTR pstrName);

    CPaintManagerUI* GetManager() const;
    CControlUI* GetParent() const;

    // The text shown. A control whose skin names a message number (textid) shows that message's
    // text from the string store, read again on every NeedUpdate; SetText replaces it for good.
    virtual CDuiString GetText() const;
    virtual void SetText(LPCTSTR pstrText);
    int GetTextId() const; // 0 when none
    void SetTextId(int id);

    bool IsEnabled() const;
    virtual void SetEnabled(bool bEnable = true);
    bool IsVisible() const;
    virtual void SetVisible(bool bVisible = true);
    virtual void SetFocus();
    bool IsFocused() const;

    // Client rectangle of the control in its window (0 x 0 before the first layout).
    RECT GetPos() const;
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);

    // Re-layout and repaint of this control and its subtree; skin texts are read again.
    void NeedUpdate();
    void NeedParentUpdate();
    void Invalidate();

    // Skin attributes (see docs/toolkit-skin-format.md); unknown names are ignored.
    virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);

    // Toolkit internal: the tree links and the backend's private part of the control.
    void SetOwner(CPaintManagerUI* manager, CControlUI* parent);
    ControlPrivate* GetPrivate() const { return d_.get(); }
    // The part of the private state both backends share.
    toolkit::ControlState& State() const;

protected:
    // Backend; any thread, after the stored state changed: the control's look follows on the UI
    // thread, and with relayout its window places its controls again.
    void StateChanged(bool relayout);

private:
    std::unique_ptr<ControlPrivate> d_;
};
