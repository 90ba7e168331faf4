#pragma once
// CVerticalLayoutUI: items top to bottom; fixed heights are kept, the rest share the space.

#include "toolkit/controls/container_ui.h"

class CVerticalLayoutUI : public CContainerUI
{
public:
    LPCTSTR GetClass() const override;
    int LayoutDirection() const override;
};
