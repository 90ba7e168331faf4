#pragma once
// CContainerUI: a control holding items in order; it owns them. Items are added while the tree is
// built (or on the UI thread later).

#include <vector>

#include "toolkit/controls/control_ui.h"

class CContainerUI : public CControlUI
{
public:
    CContainerUI();
    ~CContainerUI() override;

    LPCTSTR GetClass() const override;

    int GetCount() const;
    CControlUI* GetItemAt(int iIndex) const; // null when out of range
    int GetItemIndex(CControlUI* pControl) const; // -1 when not an item
    bool Add(CControlUI* pControl);
    bool Remove(CControlUI* pControl); // deletes the item
    void RemoveAll();

    // Depth-first search of the subtree (this control included) by exact name.
    CControlUI* FindSubControl(LPCTSTR pstrName) const;

    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    // Box direction of the container's own layout: 0 stacked (items on top of each other, each
    // filling the container), 1 vertical, 2 horizontal; the Qt backend's box layouts follow it.
    virtual int LayoutDirection() const;

private:
    void ItemsChanged();

    std::vector<CControlUI*> items_;
};
