#pragma once
// CControlUI: a control of a skin's control tree, the base of every control.
//
// Ownership: a container owns its items; the paint manager owns the root. Threads: GetText,
// SetText, SetEnabled, IsEnabled, SetVisible and NeedUpdate may be called from any thread while
// the window lives; they never wait for the UI thread (the state is kept in the control under its
// own lock, the widget follows on the UI thread). Everything else is for the UI thread.
//
// Backends: the state and the skin attributes are kept and read in toolkit/core/control_state.h
// and by controls/control_ui.cpp for both. The Qt backend (qt/control_ui.cpp) gives every control
// a widget (CreateWidget); the Win32 backend (windows/control_ui.cpp) paints the controls itself
// and gives only edits and rich edits a native child window.

#include <functional>
#include <memory>

#include "toolkit/core/dui_string.h"
#include "toolkit/window_messages.h"

class CPaintManagerUI;
class CContainerUI;
class QWidget;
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

    // Toolkit internal: the widget and its creation inside parent (Qt backend), the tree links.
#ifndef _WIN32
    QWidget* GetWidget() const;
    virtual QWidget* CreateWidget(QWidget* parent);
#endif
    void SetOwner(CPaintManagerUI* manager, CControlUI* parent);
    ControlPrivate* GetPrivate() const
    {
        return d_.get();
    }
    // The part of the private state both backends share.
    toolkit::ControlState& State() const;

protected:
    // Backend; any thread, after the stored state changed: the control's look follows on the UI
    // thread, and with relayout its window places its controls again.
    void StateChanged(bool relayout);
#ifndef _WIN32
    // Applies the stored state (text, enabled, colours...) to the widget; UI thread.
    virtual void ApplyToWidget();
    // Runs fn on the UI thread: now when called there, else posted (dropped when the control is
    // gone first).
    void RunOnUiThread(std::function<void()> fn);
    // Any thread: change() edits the state under the control's lock (the fields that
    // ControlPrivate marks as shared), then the widget follows on the UI thread.
    void ChangeState(const std::function<void(ControlPrivate&)>& change);
    // Any thread: applies the stored state to the widget on the UI thread (now when called there).
    void ApplySoon();
#endif

private:
    std::unique_ptr<ControlPrivate> d_;
};
