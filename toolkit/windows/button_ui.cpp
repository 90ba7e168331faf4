// CButtonUI in the Win32 backend: the paint manager turns a press and release over it into
// Activate and draws its hot, pushed and disabled looks.
#include "toolkit/controls/button_ui.h"

#include "toolkit/paint_manager_ui.h"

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
