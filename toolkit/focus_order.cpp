#include "toolkit/focus_order.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/control_tree.h"
#include "toolkit/controls/container_ui.h"

namespace toolkit {

namespace {
    bool FocusClass(const wchar_t* cls)
    {
        for (const wchar_t* name : {L"Button", L"Option", L"MenuElement", L"Edit", L"RichEdit"})
            if (std::wcscmp(cls, name) == 0)
                return true;
        return false;
    }

    void Collect(CControlUI* control, const CControlUI* keep, bool shown, std::vector<CControlUI*>& order)
    {
        if (control == nullptr)
            return;
        shown = shown && control->IsVisible();
        if (control == keep || (shown && control->IsEnabled() && FocusClass(control->GetClass())))
            order.push_back(control);
        if (auto* container = dynamic_cast<CContainerUI*>(control))
            for (int i = 0; i < container->GetCount(); ++i)
                Collect(container->GetItemAt(i), keep, shown, order);
    }
} // namespace

bool TakesFocus(const CControlUI& control)
{
    if (!control.IsEnabled() || !FocusClass(control.GetClass()))
        return false;
    return ShownInTree(&control);
}

std::vector<CControlUI*> FocusOrder(CControlUI* root, const CControlUI* keep)
{
    std::vector<CControlUI*> order;
    Collect(root, keep, true, order);
    return order;
}

CControlUI* NextInFocusOrder(const std::vector<CControlUI*>& order, const CControlUI* current, bool forward)
{
    if (order.empty())
        return nullptr;
    const auto at = std::find(order.begin(), order.end(), current);
    if (at == order.end())
        return forward ? order.front() : order.back();
    const auto index = static_cast<size_t>(at - order.begin());
    const size_t n = order.size();
    return order[forward ? (index + 1) % n : (index + n - 1) % n];
}

} // namespace toolkit
