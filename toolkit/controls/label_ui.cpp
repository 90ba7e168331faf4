// CLabelUI: what every backend shares; the backends draw the text.
#include "toolkit/controls/label_ui.h"

LPCTSTR CLabelUI::GetClass() const
{
    return L"Label";
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    CControlUI::SetAttribute(pstrName, pstrValue);
}
