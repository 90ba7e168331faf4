// COptionUI: what every backend shares - the selected state and the groups; the backends draw
// the selected look.
#include "toolkit/controls/option_ui.h"

#include <vector>

#include "toolkit/controls/container_ui.h"
#include "toolkit/core/attribute_values.h"
#include "toolkit/paint_manager_ui.h"

using namespace toolkit;

namespace {
// Options of one group inside the same tree.
void CollectGroup(CControlUI* control, const CDuiString& group, std::vector<COptionUI*>& out)
{
    // Both casts are tried on each control, so the walk covers the whole subtree, and a null
    // control matches neither and is skipped.
    if (auto* option = dynamic_cast<COptionUI*>(control)) {
        if (option->GetGroup() == group)
            out.push_back(option);
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            CollectGroup(container->GetItemAt(i), group, out);
}
} // namespace

COptionUI::COptionUI() = default;

COptionUI::~COptionUI() = default;

LPCTSTR COptionUI::GetClass() const
{
    return L"Option";
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    // The selected attribute is stored directly instead of through Selected(), so reading a skin
    // raises no selectchanged and leaves the rest of the group alone.
    const std::wstring name = pstrName != nullptr ? pstrName : L"";
    if (name == L"group")
        SetGroup(pstrValue);
    else if (name == L"selected")
        selected_ = ParseBool(pstrValue != nullptr ? pstrValue : L"");
    else
        CButtonUI::SetAttribute(pstrName, pstrValue);
}

bool COptionUI::Activate()
{
    // When the base refuses the click, the selection must stay as it is.
    if (!CButtonUI::Activate())
        return false;
    // Clicking the selected option of a group again changes nothing, while an ungrouped option
    // toggles.
    if (!group_.IsEmpty())
        Selected(true);
    else
        Selected(!selected_);
    return true;
}

bool COptionUI::IsSelected() const
{
    return selected_;
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent)
{
    // Setting the current value again causes neither a repaint nor a notification.
    if (selected_ == bSelected)
        return;
    selected_ = bSelected;
    // The others are cleared before the notification, so its receiver finds the group settled.
    // They get false for both arguments, which keeps them silent and stops them from walking the
    // group in turn. If A is selected and B is clicked, only B reports, with 1.
    if (bSelected && !group_.IsEmpty() && GetManager() != nullptr && GetManager()->GetRoot() != nullptr) {
        std::vector<COptionUI*> group;
        CollectGroup(GetManager()->GetRoot(), group_, group);
        for (COptionUI* other : group)
            if (other != this)
                other->Selected(false, false);
    }
    StateChanged(false);
    // In a group only the newly selected option reports the change.
    if (bTriggerEvent && GetManager() != nullptr && (group_.IsEmpty() || bSelected))
        GetManager()->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, bSelected ? 1 : 0);
}

CDuiString COptionUI::GetGroup() const
{
    return group_;
}

void COptionUI::SetGroup(LPCTSTR pStrGroupName)
{
    // Null or empty takes the option out of any group.
    group_ = CDuiString(pStrGroupName != nullptr ? pStrGroupName : L"");
}
