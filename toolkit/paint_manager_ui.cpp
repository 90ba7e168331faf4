// CPaintManagerUI: what every backend shares - the control tree and its search by name, the
// notification receivers, the skin's window attributes and the string store. The window, the
// layout, painting and input are in qt/paint_manager_ui.cpp and windows/paint_manager_ui.cpp.
#include "toolkit/paint_manager_ui.h"

#include <algorithm>
#include <string>

#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/core/resource_path.h"
#include "toolkit/paint_manager_state.h"

using namespace toolkit;

namespace {
CControlUI* FindByName(CControlUI* control, const wchar_t* name)
{
    if (control == nullptr)
        return nullptr;
    if (control->GetName() == name)
        return control;
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            if (CControlUI* found = FindByName(container->GetItemAt(i), name))
                return found;
    return nullptr;
}
} // namespace

namespace toolkit {

void SetManagerOfTree(CControlUI* control, CPaintManagerUI* manager, CControlUI* parent)
{
    control->SetOwner(manager, parent);
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            SetManagerOfTree(container->GetItemAt(i), manager, control);
}

void DeliverNotify(const PaintManagerState& state, TNotifyUI& msg)
{
    // A receiver may remove receivers (or end the window) while it handles the notification.
    const std::vector<INotifyUI*> receivers = state.notifiers;
    for (INotifyUI* receiver : receivers) {
        if (std::find(state.notifiers.begin(), state.notifiers.end(), receiver) == state.notifiers.end())
            continue;
        receiver->Notify(msg);
    }
}

bool ClickWindowButton(CPaintManagerUI* manager, bool enter)
{
    const PaintManagerState& state = manager->State();
    const std::wstring name = enter ? state.defaultButton : state.cancelButton;
    if (name.empty())
        return false;
    if (auto* button = dynamic_cast<CButtonUI*>(manager->FindControl(name.c_str())))
        return button->Activate();
    return false;
}

} // namespace toolkit

HWND CPaintManagerUI::GetPaintWindow() const
{
    return State().hwnd;
}

CControlUI* CPaintManagerUI::GetRoot() const
{
    return State().root;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* pControl)
{
    std::vector<INotifyUI*>& notifiers = State().notifiers;
    if (pControl == nullptr || std::find(notifiers.begin(), notifiers.end(), pControl) != notifiers.end())
        return false;
    notifiers.push_back(pControl);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pControl)
{
    std::vector<INotifyUI*>& notifiers = State().notifiers;
    auto it = std::find(notifiers.begin(), notifiers.end(), pControl);
    if (it == notifiers.end())
        return false;
    notifiers.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam, bool bAsync)
{
    TNotifyUI msg;
    msg.sType = CDuiString(pstrMessage);
    msg.pSender = pControl;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, bAsync);
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const
{
    if (pstrName == nullptr)
        return nullptr;
    return FindByName(State().root, pstrName);
}

RECT& CPaintManagerUI::GetCaptionRect()
{
    PaintManagerState& state = State();
    const CDPI& dpi = state.dpi;
    state.captionInWindow = {dpi.Scale(state.caption.left), dpi.Scale(state.caption.top),
                             dpi.Scale(state.caption.right), dpi.Scale(state.caption.bottom)};
    return state.captionInWindow;
}

void CPaintManagerUI::SetCaptionRect(const RECT& rcCaption)
{
    State().caption = rcCaption;
}

SIZE CPaintManagerUI::GetRoundCorner() const
{
    const PaintManagerState& state = State();
    return {state.dpi.Scale(state.roundCorner.cx), state.dpi.Scale(state.roundCorner.cy)};
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy)
{
    State().roundCorner = {cx, cy};
}

SIZE CPaintManagerUI::GetInitSize() const
{
    const PaintManagerState& state = State();
    return {state.dpi.Scale(state.initSize.cx), state.dpi.Scale(state.initSize.cy)};
}

void CPaintManagerUI::SetInitSize(int cx, int cy)
{
    State().initSize = {cx, cy};
}

SIZE CPaintManagerUI::GetMinInfo() const
{
    const PaintManagerState& state = State();
    return {state.dpi.Scale(state.minInfo.cx), state.dpi.Scale(state.minInfo.cy)};
}

const CDPI* CPaintManagerUI::GetDPIObj() const
{
    return &State().dpi;
}

void CPaintManagerUI::SetMinInfo(int cx, int cy)
{
    State().minInfo = {cx, cy};
}

void CPaintManagerUI::SetDefaultButton(LPCTSTR pstrName)
{
    State().defaultButton = pstrName != nullptr ? pstrName : L"";
}

void CPaintManagerUI::SetCancelButton(LPCTSTR pstrName)
{
    State().cancelButton = pstrName != nullptr ? pstrName : L"";
}

CDuiString CPaintManagerUI::GetInstancePath()
{
    return CDuiString(resource_path::GetInstancePath());
}

CDuiString CPaintManagerUI::GetResourcePath()
{
    return CDuiString(resource_path::GetResourcePath());
}

void CPaintManagerUI::AddMultiLanguageString(int id, LPCTSTR pStrMultiLanguage)
{
    multi_language_string_store::Add(id, pStrMultiLanguage != nullptr ? pStrMultiLanguage : L"");
}

CDuiString CPaintManagerUI::GetMultiLanguageString(int id)
{
    std::wstring text;
    multi_language_string_store::Get(id, text);
    return CDuiString(text);
}

bool CPaintManagerUI::GetMultiLanguageString(int id, CDuiString& text)
{
    std::wstring value;
    if (!multi_language_string_store::Get(id, value))
        return false;
    text = CDuiString(value);
    return true;
}
