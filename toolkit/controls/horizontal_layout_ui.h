#pragma once
// CHorizontalLayoutUI: items left to right; fixed widths are kept, the rest share the space.

#include "toolkit/controls/container_ui.h"

class CHorizontalLayoutUI : public CContainerUI
{
public:
    LPCTSTR GetClass() const override;
    int LayoutDirection() const override;
};
