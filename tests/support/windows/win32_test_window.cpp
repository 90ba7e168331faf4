#include "tests/support/windows/win32_test_window.h"

#include <cstdlib>
#include <thread>

namespace win32_test {

void UseProjectResources()
{
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    // Under Wine the source folder is the Linux path of the build; Z: is the Linux root there.
    const wchar_t* source = _wgetenv(L"RD_SOURCE_DIR");
    std::wstring dir = source != nullptr ? source : L".";
    if (!dir.empty() && dir[0] == L'/')
        dir = L"Z:" + dir;
    for (wchar_t& c : dir)
        if (c == L'/')
            c = L'\\';
    CPaintManagerUI::SetResourcePath((dir + L"\\resource").c_str());
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        CPaintManagerUI::ProcessPendingMessages();
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Pump(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        CPaintManagerUI::ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ClickControl(HWND hwnd, CControlUI* control)
{
    const RECT r = control->GetPos();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

} // namespace win32_test
