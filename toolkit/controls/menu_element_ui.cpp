// CMenuElementUI: what every backend shares - the item's click and its index in the menu.
#include "toolkit/controls/menu_element_ui.h"

#include "toolkit/controls/container_ui.h"
#include "toolkit/paint_manager_ui.h"

LPCTSTR CMenuElementUI::GetClass() const
{
    return L"MenuElement";
}

// Replaces CButtonUI::Activate without calling it, so only the notification below is sent.
bool CMenuElementUI::Activate()
{
    if (!IsEnabled() || !IsVisible())
        return false;
    // Without a manager nothing is sent, yet the item still counts as activated.
    if (GetManager() != nullptr)
        GetManager()->SendNotify(this, DUI_MSGTYPE_ITEMCLICK, static_cast<WPARAM>(GetIndex()));
    return true;
}

int CMenuElementUI::GetIndex() const
{
    // The cast also yields null for a null parent.
    auto* list = dynamic_cast<CContainerUI*>(GetParent());
    if (list == nullptr)
        return -1;
    int index = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* item = list->GetItemAt(i);
        if (item == this)
            return index;
        // Other controls do not count: in a list of item, label, item the last has index 1.
        if (dynamic_cast<CMenuElementUI*>(item) != nullptr)
            ++index;
    }

    return -1;
}
