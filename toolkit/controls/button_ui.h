#pragma once
// CButtonUI: a push button (class "Button"); a click raises the "click" notification.

#include "toolkit/controls/label_ui.h"

class CButtonUI : public CLabelUI
{
public:
    LPCTSTR GetClass() const override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    // Raises "click" as a user's click does (enabled buttons only); UI thread.
    virtual bool Activate();
};
