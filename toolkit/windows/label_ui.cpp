// CLabelUI in the Win32 backend: state only; the paint manager draws its text.
#include "toolkit/controls/label_ui.h"

LPCTSTR CLabelUI::GetClass() const
{
    return L"Label";
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    CControlUI::SetAttribute(pstrName, pstrValue);
}
