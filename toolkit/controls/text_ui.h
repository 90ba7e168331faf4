#pragma once
// CTextUI: text that wraps over several lines (class "Text"); the hit test treats it as client
// area, so its text can be selected when the skin allows.

#include "toolkit/controls/label_ui.h"

class CTextUI : public CLabelUI
{
public:
    LPCTSTR GetClass() const override;
};
