#pragma once
// Test support of the Win32 toolkit tests: a window that builds a skin and records its
// notifications, bounded message pumping, and the project's resource folder seen from Windows.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/controls/control_ui.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"

namespace win32_test {

struct Notification
{
    std::wstring type;
    std::wstring sender;
    WPARAM wParam;
};

class SkinWnd : public CWindowWnd, public INotifyUI
{
public:
    explicit SkinWnd(std::wstring skin)
        : skin_(std::move(skin))
    {
    }

    LPCTSTR GetWindowClassName() const override { return L"UIWin32SkinTest"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_CREATE) {
            pm.Init(m_hWnd);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(skin_.c_str(), nullptr, nullptr, &pm);
            buildError = builder.GetLastError().Str();
            if (root == nullptr)
                return -1;
            pm.AttachDialog(root);
            pm.AddNotifier(this);
            return 0;
        }
        if (uMsg == WM_NCCALCSIZE)
            return 0;
        LRESULT lRes = 0;
        if (pm.MessageHandler(uMsg, wParam, lParam, lRes))
            return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void Notify(TNotifyUI& msg) override
    {
        notifications.push_back(
            {msg.sType.Str(), msg.pSender != nullptr ? msg.pSender->GetName().Str() : L"", msg.wParam});
    }

    std::vector<Notification> Of(const std::wstring& type) const
    {
        std::vector<Notification> out;
        for (const Notification& n : notifications)
            if (n.type == type)
                out.push_back(n);
        return out;
    }

    CPaintManagerUI pm;
    std::vector<Notification> notifications;
    std::wstring buildError;

private:
    std::wstring skin_;
};

// The toolkit's instance, and the resource folder: the project's own, or dir when given.
void UseProjectResources();

// Handles messages until done() or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
void Pump(std::chrono::milliseconds duration = std::chrono::milliseconds(30));

// A left click at the centre of a control, as the window receives it.
void ClickControl(HWND hwnd, CControlUI* control);

} // namespace win32_test
