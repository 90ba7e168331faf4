// CContainerUI: what every backend shares - the items, their ownership and the search by name.
#include "toolkit/controls/container_ui.h"

// Keeps child controls in the order they were added and owns them through raw pointers: a control
// handed to Add is later deleted by Remove, RemoveAll or the destructor. Add and Remove finish in
// ItemsChanged, which reports a change only once a manager is set. FindSubControl walks the same
// tree depth first.
CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI()
{
    RemoveAll();
}

LPCTSTR CContainerUI::GetClass() const
{
    return L"Container";
}

int CContainerUI::GetCount() const
{
    return static_cast<int>(items_.size());
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const
{
    if (iIndex < 0 || iIndex >= GetCount())
        return nullptr;
    return items_[static_cast<size_t>(iIndex)];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == pControl)
            return static_cast<int>(i);
    return -1;
}

bool CContainerUI::Add(CControlUI* pControl)
{
    if (pControl == nullptr)
        return false;
    // The item gets the manager this container has at this moment, which may still be null while
    // the tree is built.
    pControl->SetOwner(GetManager(), this);
    items_.push_back(pControl);
    ItemsChanged();
    return true;
}

bool CContainerUI::Remove(CControlUI* pControl)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (*it == pControl) {
            // The pointer leaves the list before the delete, so items_ does not hold a dead
            // control; erase also invalidates the iterator, hence the return below.
            items_.erase(it);
            delete pControl;
            ItemsChanged();
            return true;
        }
    }
    return false;
}

void CContainerUI::RemoveAll()
{
    std::vector<CControlUI*> items;
    // Emptying items_ first means that an item's destructor looking back at this container finds
    // no half-deleted siblings.
    items.swap(items_);
    for (CControlUI* item : items)
        delete item;
}

CControlUI* CContainerUI::FindSubControl(LPCTSTR pstrName) const
{
    if (pstrName == nullptr)
        return nullptr;
    if (GetName() == pstrName)
        return const_cast<CContainerUI*>(this);
    for (CControlUI* item : items_) {
        if (item == nullptr)
            continue; // Add takes no null item; the search does not depend on it
        // A nested container compares its own name inside the recursive call. The first match in
        // item order wins: with a box holding "a" followed by a plain "a", the one in the box is
        // returned.
        if (auto* container = dynamic_cast<CContainerUI*>(item)) {
            if (CControlUI* found = container->FindSubControl(pstrName))
                return found;
        } else if (item->GetName() == pstrName) {
            return item;
        }
    }
    return nullptr;
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    CControlUI::SetAttribute(pstrName, pstrValue);
}

int CContainerUI::LayoutDirection() const
{
    return 0;
}

void CContainerUI::ItemsChanged()
{
    // While the tree is built there is no window yet to place the items again.
    if (GetManager() != nullptr)
        StateChanged(true);
}
