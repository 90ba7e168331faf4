#pragma once
// The layout attributes of a built control tree, as the toolkit's own placement takes them; both
// backends lay out (Win32) or check their layout (Qt) with it. UI thread (reads the tree's
// attributes).

#include "toolkit/core/skin_layout.h"

class CControlUI;

namespace toolkit {

LayoutNode LayoutTreeOf(const CControlUI& root);

} // namespace toolkit
