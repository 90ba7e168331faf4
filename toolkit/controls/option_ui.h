#pragma once
// COptionUI: a button with a selected state (class "Option"). Options with the same group name in
// one window are exclusive: selecting one unselects the others. A click raises "click" and then,
// when the state changed, "selectchanged" (in a group only for the option that became selected;
// outside a group for both directions).

#include "toolkit/controls/button_ui.h"

class COptionUI : public CButtonUI
{
public:
    COptionUI();
    ~COptionUI() override;

    LPCTSTR GetClass() const override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool Activate() override;

    bool IsSelected() const;
    // Changes the state; raises "selectchanged" when bTriggerEvent and the state changed.
    void Selected(bool bSelected, bool bTriggerEvent = true);
    CDuiString GetGroup() const;
    void SetGroup(LPCTSTR pStrGroupName);

private:
    bool selected_ = false;
    CDuiString group_;
};
