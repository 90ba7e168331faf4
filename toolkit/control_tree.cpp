#include "toolkit/control_tree.h"

#include "toolkit/controls/container_ui.h"

namespace toolkit {

bool InTree(CControlUI* root, const CControlUI* control)
{
    if (root == nullptr)
        return false;
    if (root == control)
        return true;
    if (auto* container = dynamic_cast<CContainerUI*>(root))
        for (int i = 0; i < container->GetCount(); ++i)
            if (InTree(container->GetItemAt(i), control))
                return true;
    return false;
}

bool ShownInTree(const CControlUI* control)
{
    for (const CControlUI* c = control; c != nullptr; c = c->GetParent())
        if (!c->IsVisible())
            return false;
    return true;
}

} // namespace toolkit
