#include "toolkit/windows/layout_tree.h"

#include <string>

#include "toolkit/controls/container_ui.h"
#include "toolkit/windows/control_private.h"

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
    const ControlPrivate& d = *root.GetPrivate();
    LayoutNode node;
    node.kind = KindOf(root);
    node.fixedWidth = d.fixedWidth;
    node.fixedHeight = d.fixedHeight;
    node.minWidth = d.minWidth;
    node.minHeight = d.minHeight;
    node.maxWidth = d.maxWidth;
    node.maxHeight = d.maxHeight;
    node.padding = d.padding;
    node.inset = d.inset;
    node.childPadding = d.childPadding;
    node.visible = root.IsVisible();
    node.floating = d.floating;
    node.floatPos = d.floatPos;
    if (const auto* container = dynamic_cast<const CContainerUI*>(&root))
        for (int i = 0; i < container->GetCount(); ++i)
            node.children.push_back(LayoutTreeOf(*container->GetItemAt(i)));
    return node;
}

void ApplyLayout(CControlUI& root, const LayoutNode& tree)
{
    root.GetPrivate()->pos = {tree.pos.left, tree.pos.top, tree.pos.right, tree.pos.bottom};
    if (auto* container = dynamic_cast<CContainerUI*>(&root))
        for (int i = 0; i < container->GetCount() && static_cast<size_t>(i) < tree.children.size(); ++i)
            ApplyLayout(*container->GetItemAt(i), tree.children[static_cast<size_t>(i)]);
}

} // namespace toolkit
