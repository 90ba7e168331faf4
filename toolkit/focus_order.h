#pragma once
// The keyboard's way through a window's controls, the same on every backend: Tab goes forward and
// Shift+Tab back through the controls that take the focus, in the order the skin lists them.
//
// A control takes the focus when it is a button, an option, a menu item, an edit or a rich edit
// (read-only ones too: the keyboard scrolls and copies a log), is enabled, and it and every
// container around it are visible. UI thread.

#include <vector>

class CControlUI;

namespace toolkit {

bool TakesFocus(const CControlUI& control);

// The controls of the tree below root (root included) that take the focus, in skin order. keep, when
// given and in the tree, stays in its place even when it no longer takes the focus (a focused button
// that disabled itself), so that Tab goes on from where the focus was.
std::vector<CControlUI*> FocusOrder(CControlUI* root, const CControlUI* keep = nullptr);

// The control after current in order (before it when forward is false), round from the last to
// the first; the first (last) when current is not in order. Null when order is empty.
CControlUI* NextInFocusOrder(const std::vector<CControlUI*>& order, const CControlUI* current, bool forward);

} // namespace toolkit
