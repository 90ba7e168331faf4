#pragma once
// Which control Alt and a letter click in a window, the same rule for every backend: the first
// button, option or menu item, in skin order, whose mnemonic (toolkit/core/mnemonic.h) is the
// letter, when it is enabled and it and every container around it are visible. Disabled and
// hidden ones do not react. UI thread.

class CControlUI;
class CButtonUI;

namespace toolkit {

// Null when no control of the tree below root answers typed.
CButtonUI* MnemonicTarget(CControlUI* root, wchar_t typed);

} // namespace toolkit
