#pragma once
// A test window that builds a skin with the paint manager and records its notifications.

#include <string>
#include <vector>

#include "tests/support/skin_window.h"
#include "tests/support/toolkit_test_env.h"

namespace toolkit_test {

struct Notification
{
    std::string type;
    std::string sender;
    WPARAM wParam;
};

class SkinWnd : public rd_test::SkinWindow
{
public:
    using rd_test::SkinWindow::SkinWindow;

    LPCTSTR GetWindowClassName() const override { return L"UISkinTestWnd"; }
    void Notify(TNotifyUI& msg) override
    {
        notifications.push_back(
            {Narrow(msg.sType), msg.pSender != nullptr ? Narrow(msg.pSender->GetName()) : "", msg.wParam});
    }

    std::vector<Notification> notifications;
};

} // namespace toolkit_test
