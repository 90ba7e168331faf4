/*
 * Identifies the horizontal container by its class name and direction 2.
 */
#include "toolkit/controls/horizontal_layout_ui.h"

LPCTSTR CHorizontalLayoutUI::GetClass() const
{
    return L"HorizontalLayout";
}

int CHorizontalLayoutUI::LayoutDirection() const
{
    return 2;
}
