#include "toolkit/mnemonic_target.h"

#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/core/control_state.h"

namespace toolkit {

namespace {
    // Bounded by the tree, which the skin reader bounds in depth.
    CButtonUI* Find(CControlUI* control, wchar_t typed)
    {
        if (control == nullptr || !control->IsVisible())
            return nullptr;
        if (auto* button = dynamic_cast<CButtonUI*>(control))
            if (button->IsEnabled() && IsMnemonicKey(button->State().Caption(), typed))
                return button;
        if (auto* container = dynamic_cast<CContainerUI*>(control))
            for (int i = 0; i < container->GetCount(); ++i)
                if (CButtonUI* found = Find(container->GetItemAt(i), typed))
                    return found;
        return nullptr;
    }
} // namespace

CButtonUI* MnemonicTarget(CControlUI* root, wchar_t typed)
{
    return Find(root, typed);
}

} // namespace toolkit
