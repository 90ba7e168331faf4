#pragma once
// The shared layout's results written back into the controls (Win32 backend). UI thread.

#include "toolkit/core/skin_layout.h"
#include "toolkit/layout_tree.h"

class CControlUI;

namespace toolkit {

// Gives every control of root's tree the rectangle its node got (same shape as LayoutTreeOf).
void ApplyLayout(CControlUI& root, const LayoutNode& tree);

} // namespace toolkit
