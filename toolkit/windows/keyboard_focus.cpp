#include "toolkit/windows/keyboard_focus.h"

#include <algorithm>
#include <vector>

#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/focus_order.h"
#include "toolkit/mnemonic_target.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/paint_manager_private.h"

namespace toolkit {

namespace {
    // In the order the managers were bound to their windows: child windows take their turn in
    // the order they were created.
    std::vector<CPaintManagerUI*> g_managers;

    struct FocusStop
    {
        CPaintManagerUI* manager;
        CControlUI* control;
    };

    CPaintManagerUI* ManagerOf(HWND hwnd)
    {
        for (CPaintManagerUI* m : g_managers)
            if (m->State().hwnd == hwnd)
                return m;
        return nullptr;
    }

    // Each top-level window's control that had the focus last (its own or one of its pages').
    struct LastFocus
    {
        HWND topLevel;
        CPaintManagerUI* manager;
        CControlUI* control;
    };
    std::vector<LastFocus> g_lastFocus;

    CControlUI* FocusedOf(CPaintManagerUI* manager)
    {
        return manager->GetPrivate()->focused;
    }

    void AppendWindow(HWND hwnd, const CControlUI* keep, std::vector<FocusStop>& chain, int depth)
    {
        if (depth > 8)
            return;
        if (CPaintManagerUI* manager = ManagerOf(hwnd))
            for (CControlUI* control : FocusOrder(manager->State().root, keep))
                chain.push_back({manager, control});
        for (CPaintManagerUI* m : std::vector<CPaintManagerUI*>(g_managers)) {
            HWND child = m->State().hwnd;
            if (child == nullptr || child == hwnd || !IsWindow(child) || GetParent(child) != hwnd
                || (GetWindowLongW(child, GWL_STYLE) & WS_CHILD) == 0 || !IsWindowVisible(child)
                || !IsWindowEnabled(child))
                continue;
            AppendWindow(child, keep, chain, depth + 1);
        }
    }

    // The managers of hwnd and of its visible, enabled child toolkit windows, in the order Tab
    // takes them.
    void AppendManagers(HWND hwnd, std::vector<CPaintManagerUI*>& managers, int depth)
    {
        if (depth > 8)
            return;
        if (CPaintManagerUI* manager = ManagerOf(hwnd))
            managers.push_back(manager);
        for (CPaintManagerUI* m : std::vector<CPaintManagerUI*>(g_managers)) {
            HWND child = m->State().hwnd;
            if (child == nullptr || child == hwnd || !IsWindow(child) || GetParent(child) != hwnd
                || (GetWindowLongW(child, GWL_STYLE) & WS_CHILD) == 0 || !IsWindowVisible(child)
                || !IsWindowEnabled(child))
                continue;
            AppendManagers(child, managers, depth + 1);
        }
    }

    // The control that has the focus now, and its manager.
    FocusStop Current()
    {
        HWND focus = GetFocus();
        if (focus == nullptr)
            return {nullptr, nullptr};
        if (CPaintManagerUI* manager = ManagerOf(focus))
            return {manager, FocusedOf(manager)};
        if (CPaintManagerUI* manager = ManagerOf(GetParent(focus))) {
            CControlUI* focused = FocusedOf(manager);
            if (focused != nullptr && focused->GetPrivate()->native == focus)
                return {manager, focused};
            for (CControlUI* control : FocusOrder(manager->State().root))
                if (control->GetPrivate()->native == focus)
                    return {manager, control};
        }
        return {nullptr, nullptr};
    }

    bool MoveFrom(HWND from, const FocusStop& current, bool forward)
    {
        HWND top = GetAncestor(from, GA_ROOT);
        if (top == nullptr)
            return false;
        std::vector<FocusStop> chain;
        AppendWindow(top, current.control, chain, 0);
        if (chain.empty())
            return false;
        auto at = std::find_if(chain.begin(), chain.end(), [&](const FocusStop& s) {
            return s.manager == current.manager && s.control == current.control;
        });
        size_t next = forward ? 0 : chain.size() - 1;
        if (at != chain.end()) {
            const auto index = static_cast<size_t>(at - chain.begin());
            next = forward ? (index + 1) % chain.size() : (index + chain.size() - 1) % chain.size();
        }
        // The kept control itself is passed over when it no longer takes the focus.
        for (size_t tries = 0; tries < chain.size(); ++tries) {
            const FocusStop& stop = chain[next];
            if (TakesFocus(*stop.control)) {
                FocusOn(stop.manager, stop.control);
                return true;
            }
            next = forward ? (next + 1) % chain.size() : (next + chain.size() - 1) % chain.size();
        }
        return false;
    }
} // namespace

void RegisterManager(CPaintManagerUI* manager)
{
    if (std::find(g_managers.begin(), g_managers.end(), manager) == g_managers.end())
        g_managers.push_back(manager);
}

void UnregisterManager(CPaintManagerUI* manager)
{
    g_managers.erase(std::remove(g_managers.begin(), g_managers.end(), manager), g_managers.end());
    g_lastFocus.erase(std::remove_if(g_lastFocus.begin(), g_lastFocus.end(),
                                     [manager](const LastFocus& last) { return last.manager == manager; }),
                      g_lastFocus.end());
}

void RememberFocus(CPaintManagerUI* manager, CControlUI* control)
{
    HWND top = GetAncestor(manager->State().hwnd, GA_ROOT);
    if (top == nullptr || control == nullptr)
        return;
    // One control of a top-level window has the focus: the frame's and its pages' others let go.
    for (CPaintManagerUI* m : g_managers) {
        PaintManagerPrivate& d = *m->GetPrivate();
        if (m != manager && d.focused != nullptr && d.hwnd != nullptr && GetAncestor(d.hwnd, GA_ROOT) == top) {
            InvalidateRect(d.hwnd, &d.focused->GetPrivate()->pos, FALSE);
            d.focused = nullptr;
        }
    }
    for (LastFocus& last : g_lastFocus)
        if (last.topLevel == top) {
            last.manager = manager;
            last.control = control;
            return;
        }
    g_lastFocus.push_back({top, manager, control});
}

void ForgetFocus(HWND hwnd)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    g_lastFocus.erase(std::remove_if(g_lastFocus.begin(), g_lastFocus.end(),
                                     [top](const LastFocus& last) { return last.topLevel == top; }),
                      g_lastFocus.end());
    for (CPaintManagerUI* m : g_managers) {
        PaintManagerPrivate& d = *m->GetPrivate();
        if (d.focused != nullptr && d.hwnd != nullptr && GetAncestor(d.hwnd, GA_ROOT) == top) {
            InvalidateRect(d.hwnd, &d.focused->GetPrivate()->pos, FALSE);
            d.focused = nullptr;
        }
    }
}

bool RestoreFocus(HWND topLevel)
{
    auto at = std::find_if(g_lastFocus.begin(), g_lastFocus.end(),
                           [topLevel](const LastFocus& last) { return last.topLevel == topLevel; });
    if (at == g_lastFocus.end() || ManagerOf(at->manager->State().hwnd) != at->manager)
        return false;
    const LastFocus last = *at;
    const std::vector<CControlUI*> order = FocusOrder(last.manager->State().root, last.control);
    if (std::find(order.begin(), order.end(), last.control) == order.end())
        return false;
    if (TakesFocus(*last.control)) {
        FocusOn(last.manager, last.control);
        return true;
    }
    return MoveFrom(topLevel, {last.manager, last.control}, true);
}

void FocusOn(CPaintManagerUI* manager, CControlUI* control)
{
    PaintManagerPrivate& d = *manager->GetPrivate();
    CControlUI* old = d.focused;
    d.focused = control;
    if (old != nullptr && old != control)
        InvalidateRect(d.hwnd, &old->GetPrivate()->pos, FALSE);
    if (control == nullptr)
        return;
    RememberFocus(manager, control);
    HWND target = control->GetPrivate()->native != nullptr ? control->GetPrivate()->native : d.hwnd;
    if (GetFocus() != target)
        ::SetFocus(target);
    InvalidateRect(d.hwnd, &control->GetPrivate()->pos, FALSE);
}

bool ClickMnemonic(HWND hwnd, wchar_t typed)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top == nullptr || !IsWindowEnabled(top))
        return false;
    std::vector<CPaintManagerUI*> managers;
    AppendManagers(top, managers, 0);
    for (CPaintManagerUI* manager : managers)
        if (CButtonUI* button = MnemonicTarget(manager->State().root, typed)) {
            button->Activate(); // may end the window: nothing of it is touched afterwards
            return true;
        }
    return false;
}

bool MoveFocus(HWND from, bool forward)
{
    return MoveFrom(from, Current(), forward);
}

void PassOnLostFocus(CPaintManagerUI* manager)
{
    PaintManagerPrivate& d = *manager->GetPrivate();
    CControlUI* focused = d.focused;
    if (focused == nullptr || TakesFocus(*focused))
        return;
    HWND holder = focused->GetPrivate()->native != nullptr ? focused->GetPrivate()->native : d.hwnd;
    if (GetFocus() != holder)
        return;
    if (!MoveFrom(d.hwnd, {manager, focused}, true)) {
        d.focused = nullptr;
        ::SetFocus(d.hwnd);
    }
}

} // namespace toolkit
