#pragma once
// The placement of a skin's controls, computed by the toolkit itself so that every backend puts
// the same control at the same rectangle for the same skin and window size. Pure computation:
// no window system, any thread.
//
// Rules (docs/toolkit-skin-format.md): a layout places its visible, non-floating items one after
// the other along its direction, inside its inset, with childpadding between neighbours. An item
// with a fixed size along the direction gets exactly that; the others share what is left in
// equal parts of their outer size (padding included), kept within their minimum and maximum and
// rounded so that the parts add up to the space. Across the direction an item fills the layout
// minus its padding, or takes its fixed size from the start edge. A stack (Container) gives every
// item the whole area. A floating item is placed at its pos, relative to its parent's top-left.
// Numbers beyond what a skin can mean are held in the tree to +-65,536 (a size below 0 means none),
// and window sizes to 0..65,536, so that no sum of them overflows.

#include <vector>

namespace toolkit {

struct LayoutRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutMargins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum class LayoutKind {
    kLeaf, // a control that holds no items
    kStack, // every item fills the area
    kVertical,
    kHorizontal,
};

// The skin attributes that place a control (a control's state holds them too).
struct LayoutAttributes
{
    int fixedWidth = -1; // -1: none
    int fixedHeight = -1;
    int minWidth = -1;
    int minHeight = -1;
    int maxWidth = -1;
    int maxHeight = -1;
    LayoutMargins padding; // outer margin inside the parent's layout
    LayoutMargins inset; // layouts: inner margin
    int childPadding = 0; // layouts: space between neighbouring items
    bool floating = false;
    LayoutRect floatPos; // parent's coordinates, right and bottom exclusive
};

// One control of the tree with the attributes that place it; PlaceLayout fills pos.
struct LayoutNode : LayoutAttributes
{
    LayoutKind kind = LayoutKind::kLeaf;
    bool visible = true;
    std::vector<LayoutNode> children;

    LayoutRect pos; // result: window client coordinates
};

// Places node at rect (the area its parent gave it) and its subtree inside it. Hidden controls
// and their subtrees get an empty rectangle at rect's top-left.
void PlaceLayout(LayoutNode& node, const LayoutRect& rect);

// Places a window's root control: the root fills the client area of width x height, except that
// a fixed size of the root is kept (from the top-left corner).
void PlaceWindowLayout(LayoutNode& root, int width, int height);

} // namespace toolkit
