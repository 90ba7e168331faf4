#pragma once
// Walks of a control tree that every backend shares. UI thread.

class CControlUI;

namespace toolkit {

// Whether control is root or lies anywhere in the tree below it. False for a null root.
bool InTree(CControlUI* root, const CControlUI* control);

// Whether control and every container around it are visible.
bool ShownInTree(const CControlUI* control);

} // namespace toolkit
