#pragma once
// A window of the tests and the benchmarks that builds a skin into its own paint manager on
// WM_CREATE (the window is not made when the skin cannot be built) and receives the skin's
// notifications; its other messages go to the paint manager, then to the window. Derived windows
// name their class and keep what they need of the notifications. UI thread.

#include <string>

#include "toolkit/controls/control_ui.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"

namespace rd_test {

class SkinWindow : public CWindowWnd, public INotifyUI
{
public:
    explicit SkinWindow(std::wstring skin)
        : skin_(std::move(skin))
    {
    }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_CREATE)
            return BuildSkin() ? 0 : -1;
        LRESULT lRes = 0;
        if (pm.MessageHandler(uMsg, wParam, lParam, lRes))
            return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void Notify(TNotifyUI&) override { }

    template <typename T = CControlUI> T* Find(const wchar_t* name) { return dynamic_cast<T*>(pm.FindControl(name)); }

    CPaintManagerUI pm;
    std::wstring buildError; // the skin builder's last error, once WM_CREATE is handled

private:
    bool BuildSkin()
    {
        pm.Init(m_hWnd);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(skin_.c_str(), nullptr, nullptr, &pm);
        buildError = builder.GetLastError().Str();
        if (root == nullptr)
            return false;
        pm.AttachDialog(root);
        pm.AddNotifier(this);
        return true;
    }

    std::wstring skin_;
};

} // namespace rd_test
