#pragma once
// The layout attributes of a built control tree for the shared layout, and its results written
// back into the controls (Win32 backend). UI thread.

#include "toolkit/core/skin_layout.h"

class CControlUI;

namespace toolkit {

LayoutNode LayoutTreeOf(const CControlUI& root);
// Gives every control of root's tree the rectangle its node got (same shape as LayoutTreeOf).
void ApplyLayout(CControlUI& root, const LayoutNode& tree);

} // namespace toolkit
