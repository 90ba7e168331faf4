#pragma once
// CLabelUI: one line of text (class "Label"); the window can be dragged by a label in the caption.

#include "toolkit/controls/control_ui.h"

class CLabelUI : public CControlUI
{
public:
    LPCTSTR GetClass() const override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
};
