#pragma once
// Test support of the Win32 toolkit tests: a window that builds a skin and records its
// notifications, bounded message pumping, and the project's resource folder seen from Windows.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/skin_window.h"

namespace win32_test {

struct Notification
{
    std::wstring type;
    std::wstring sender;
    WPARAM wParam;
};

class SkinWnd : public rd_test::SkinWindow
{
public:
    using rd_test::SkinWindow::SkinWindow;

    LPCTSTR GetWindowClassName() const override { return L"UIWin32SkinTest"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_NCCALCSIZE)
            return 0;
        return rd_test::SkinWindow::HandleMessage(uMsg, wParam, lParam);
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

    std::vector<Notification> notifications;
};

// The toolkit's instance, and the resource folder: the project's own, or dir when given.
void UseProjectResources();

// Handles messages until done() or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
void Pump(std::chrono::milliseconds duration = std::chrono::milliseconds(30));

// A left click at the centre of a control, as the window receives it.
void ClickControl(HWND hwnd, CControlUI* control);

} // namespace win32_test
