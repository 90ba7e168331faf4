#include "toolkit/layout_tree.h"

#include <string>

#include "toolkit/controls/container_ui.h"
#include "toolkit/core/control_state.h"

namespace toolkit {

namespace {
    LayoutKind KindOf(const CControlUI& control)
    {
        if (dynamic_cast<const CContainerUI*>(&control) == nullptr)
            return LayoutKind::kLeaf;
        const std::wstring cls = control.GetClass();
        if (cls == L"VerticalLayout")
            return LayoutKind::kVertical;
        if (cls == L"HorizontalLayout")
            return LayoutKind::kHorizontal;
        return LayoutKind::kStack;
    }
} // namespace

LayoutNode LayoutTreeOf(const CControlUI& root)
{
    const ControlState& s = root.State();
    LayoutNode node;
    static_cast<LayoutAttributes&>(node) = s;
    node.kind = KindOf(root);
    node.visible = root.IsVisible();
    if (const auto* container = dynamic_cast<const CContainerUI*>(&root))
        for (int i = 0; i < container->GetCount(); ++i)
            node.children.push_back(LayoutTreeOf(*container->GetItemAt(i)));
    return node;
}

} // namespace toolkit
