/*
 * Copies a tree of controls into a tree of plain LayoutNode values, reading sizes, margins and
 * flags from each control's private state and descending depth first through the items of
 * containers.
 */
#include "toolkit/qt/layout_tree.h"

#include <string>

#include "toolkit/controls/container_ui.h"
#include "toolkit/qt/control_private.h"

namespace toolkit {

namespace {

    LayoutMargins MarginsOf(const QMargins& m)
    {
        return {m.left(), m.top(), m.right(), m.bottom()};
    }

    LayoutKind KindOf(const CControlUI& control)
    {
        // The type decides before the name: a container with any other class name than the two
        // below becomes a kStack.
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
    node.padding = MarginsOf(d.padding);
    node.inset = MarginsOf(d.inset);
    node.childPadding = d.childPadding;
    node.visible = root.IsVisible();
    node.floating = d.floating;
    // right() and bottom() of a QRect name the last pixel inside, so 1 is added: left 10 and width
    // 100 give right() 109 and a stored edge of 110.
    node.floatPos = {d.floatPos.left(), d.floatPos.top(), d.floatPos.right() + 1, d.floatPos.bottom() + 1};
    // Hidden items are kept in the tree too, told apart by their visible value.
    if (const auto* container = dynamic_cast<const CContainerUI*>(&root))
        for (int i = 0; i < container->GetCount(); ++i)
            node.children.push_back(LayoutTreeOf(*container->GetItemAt(i)));
    return node;
}

} // namespace toolkit
