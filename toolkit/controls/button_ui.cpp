// CButtonUI: what every backend shares - the click. The backends draw it and turn a user's click
// into Activate.
#include "toolkit/controls/button_ui.h"

#include "toolkit/core/control_state.h"
#include "toolkit/paint_manager_ui.h"

CButtonUI::CButtonUI()
{
    State().takesMnemonic = true;
}

LPCTSTR CButtonUI::GetClass() const
{
    return L"Button";
}

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

bool CButtonUI::Activate()
{
    if (!IsEnabled() || !IsVisible())
        return false;
    if (GetManager() != nullptr)
        GetManager()->SendNotify(this, DUI_MSGTYPE_CLICK);
    return true;
}
