/*
 * Builds a control tree from a skin while handling WM_CREATE and records the notifications that
 * arrive, in order. Later messages go to the paint manager first and reach the base class only
 * when it leaves them unhandled. Tests look controls up by name and read the recorded list.
 */
#pragma once
// A test window that builds a skin with the paint manager and records its notifications.

#include <string>
#include <vector>

#include "tests/support/toolkit_test_env.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"

namespace toolkit_test {

struct Notification
{
    std::string type;
    std::string sender;
    WPARAM wParam;
};

class SkinWnd : public CWindowWnd, public INotifyUI
{
public:
    explicit SkinWnd(std::wstring skin)
        : skin_(std::move(skin))
    {
    }

    LPCTSTR GetWindowClassName() const override { return L"UISkinTestWnd"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_CREATE) {
            pm.Init(m_hWnd);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(skin_.c_str(), nullptr, nullptr, &pm);
            // Returning -1 from WM_CREATE makes the creation fail, so Create gives null for an
            // unreadable skin.
            if (root == nullptr)
                return -1;
            pm.AttachDialog(root);
            pm.AddNotifier(this);
            return 0;
        }
        LRESULT lRes = 0;
        if (pm.MessageHandler(uMsg, wParam, lParam, lRes))
            return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void Notify(TNotifyUI& msg) override
    {
        notifications.push_back(
            {Narrow(msg.sType), msg.pSender != nullptr ? Narrow(msg.pSender->GetName()) : "", msg.wParam});
    }

    // Gives null both for an unknown name and for a control of another type than T.
    template <typename T = CControlUI> T* Find(const wchar_t* name) { return dynamic_cast<T*>(pm.FindControl(name)); }

    CPaintManagerUI pm;
    std::vector<Notification> notifications;

private:
    std::wstring skin_;
};

} // namespace toolkit_test
