/*
 * Copies computed rectangles into the controls, walking both trees in step and pairing children by
 * index; where the counts differ, the surplus on either side is left untouched.
 */
#include "toolkit/windows/layout_tree.h"

#include "toolkit/controls/container_ui.h"
#include "toolkit/windows/control_private.h"

namespace toolkit {

void ApplyLayout(CControlUI& root, const LayoutNode& tree)
{
    root.GetPrivate()->pos = {tree.pos.left, tree.pos.top, tree.pos.right, tree.pos.bottom};
    if (auto* container = dynamic_cast<CContainerUI*>(&root))
        for (int i = 0; i < container->GetCount() && static_cast<size_t>(i) < tree.children.size(); ++i)
            ApplyLayout(*container->GetItemAt(i), tree.children[static_cast<size_t>(i)]);
}

} // namespace toolkit
