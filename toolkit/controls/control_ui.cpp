// CControlUI: what every backend shares - the state the program reads and changes, and the skin's
// attributes. Drawing, widgets and native windows are in qt/control_ui.cpp and
// windows/control_ui.cpp.
#include "toolkit/controls/control_ui.h"

#include <mutex>
#include <string>

#include "toolkit/core/control_state.h"

// Reads and changes a control's state, held in the ControlState that State() returns. Name, text
// id, enabled and visible are read under its mutex, and the setters for these and the text write
// under it too. Setters other than SetName and SetOwner then call StateChanged, with true only for
// a change of visibility.
LPCTSTR CControlUI::GetClass() const
{
    return L"Control";
}

CDuiString CControlUI::GetName() const
{
    const toolkit::ControlState& s = State();
    std::lock_guard lock(s.mutex);
    // The returned copy is built while the lock is still held, so a SetName on another thread
    // cannot alter the string midway.
    return CDuiString(s.name);
}

void CControlUI::SetName(LPCTSTR pstrName)
{
    toolkit::ControlState& s = State();
    std::lock_guard lock(s.mutex);
    s.name = pstrName != nullptr ? pstrName : L"";
}

CPaintManagerUI* CControlUI::GetManager() const
{
    return State().manager;
}

CControlUI* CControlUI::GetParent() const
{
    return State().parent;
}

void CControlUI::SetOwner(CPaintManagerUI* manager, CControlUI* parent)
{
    State().manager = manager;
    State().parent = parent;
}

CDuiString CControlUI::GetText() const
{
    return CDuiString(State().ShownText());
}

void CControlUI::SetText(LPCTSTR pstrText)
{
    toolkit::ControlState& s = State();
    {
        std::lock_guard lock(s.mutex);
        s.text = pstrText != nullptr ? pstrText : L"";
        // Plain text replaces an id set earlier; both change under one lock, so no reader holding
        // it sees the new text with the old id.
        s.textId = 0;
    }
    // Called after the inner block has released the mutex, so that code run from here can use the
    // locking getters.
    StateChanged(false);
}

int CControlUI::GetTextId() const
{
    const toolkit::ControlState& s = State();
    std::lock_guard lock(s.mutex);
    return s.textId;
}

void CControlUI::SetTextId(int id)
{
    toolkit::ControlState& s = State();
    {
        std::lock_guard lock(s.mutex);
        // Only the id changes; the text stored by SetText stays.
        s.textId = id;
    }
    StateChanged(false);
}

bool CControlUI::IsEnabled() const
{
    const toolkit::ControlState& s = State();
    std::lock_guard lock(s.mutex);
    return s.enabled;
}

void CControlUI::SetEnabled(bool bEnable)
{
    toolkit::ControlState& s = State();
    {
        std::lock_guard lock(s.mutex);
        s.enabled = bEnable;
    }
    StateChanged(false);
}

bool CControlUI::IsVisible() const
{
    const toolkit::ControlState& s = State();
    std::lock_guard lock(s.mutex);
    return s.visible;
}

void CControlUI::SetVisible(bool bVisible)
{
    toolkit::ControlState& s = State();
    {
        std::lock_guard lock(s.mutex);
        // Hiding a control that is already hidden ends here, without a StateChanged call.
        if (s.visible == bVisible)
            return;
        s.visible = bVisible;
    }
    StateChanged(true);
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    if (pstrName == nullptr)
        return;
    // A null value is passed on as an empty string, whereas a null name was dropped above.
    State().SetAttribute(pstrName, pstrValue != nullptr ? pstrValue : L"");
}
