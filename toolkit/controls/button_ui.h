#pragma once
// CButtonUI: a push button (class "Button"); a click raises the "click" notification. Its text
// may mark the key that Alt clicks it with (toolkit/core/mnemonic.h); options and menu items too.

#include "toolkit/controls/label_ui.h"

class CButtonUI : public CLabelUI
{
public:
    CButtonUI();
    LPCTSTR GetClass() const override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    // Raises "click" as a user's click does (enabled buttons only); UI thread.
    virtual bool Activate();
};
