/*
 * Identifies the vertical container by its class name and direction 1.
 */
#include "toolkit/controls/vertical_layout_ui.h"

LPCTSTR CVerticalLayoutUI::GetClass() const
{
    return L"VerticalLayout";
}

int CVerticalLayoutUI::LayoutDirection() const
{
    return 1;
}
