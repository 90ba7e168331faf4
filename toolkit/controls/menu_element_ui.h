#pragma once
// CMenuElementUI: one item of a pop-up menu (class "MenuElement"). A click raises "itemclick"
// with the item as sender and its index in the menu as wParam, then the menu closes.

#include "toolkit/controls/button_ui.h"

class CMenuElementUI : public CButtonUI
{
public:
    LPCTSTR GetClass() const override;
    bool Activate() override;

    // Position of the item among the menu's items, 0 for the first; -1 outside a menu.
    int GetIndex() const;
};
