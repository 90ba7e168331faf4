// The task bar's attention on Win32 (under Wine, on a private X server): a peer message that
// arrives while another window is in front calls FlashWindowEx for the main window, flashing
// until it comes to the foreground (FLASHW_ALL | FLASHW_TIMERNOFG), and the chat option carries
// its mark; while the main window is in front nothing flashes.
//
// The call itself is recorded by a test double (CMainFrame::flashWindowEx): without a window
// manager, Wine's FlashWindowEx leaves no state that a test could read (it asks the window manager
// for _NET_WM_STATE_DEMANDS_ATTENTION). The foreground window is Wine's own: SetForegroundWindow
// between two windows of this process, as on Windows.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/message_table.h"
#include "tests/support/windows/win32_test_window.h"
#include "ui/chat_box_wnd.h"
#include "ui/main_frame.h"

using namespace win32_test;

namespace {

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MainFrameAttentionWin32Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseProjectResources();
        ASSERT_TRUE(loadMessageTable());
        frame_ = new CMainFrame();
        frame_->flashWindowEx = [this](PFLASHWINFO info) {
            flashes_.push_back(*info);
            return TRUE;
        };
        hwnd_ = frame_->Create(nullptr, L"frame", WS_VISIBLE | WS_POPUP, 0, 0, 0, 800, 600);
        ASSERT_NE(hwnd_, nullptr);
        chat_ = dynamic_cast<CChatBoxWnd*>(frame_->GetPage(1));
        ASSERT_NE(chat_, nullptr);

        WNDCLASSW plain {};
        plain.lpfnWndProc = PlainWindowProc;
        plain.hInstance = GetModuleHandleW(nullptr);
        plain.lpszClassName = L"RdAttentionOther";
        RegisterClassW(&plain);
        other_ = CreateWindowExW(0, L"RdAttentionOther", L"the diagnosis application", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 820, 0, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(other_, nullptr);
        Pump(std::chrono::milliseconds(100));
    }

    void TearDown() override
    {
        if (IsWindow(other_))
            DestroyWindow(other_);
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_); // the frame and its pages delete themselves
        Pump(std::chrono::milliseconds(20));
    }

    void BringToFront(HWND hwnd)
    {
        SetForegroundWindow(hwnd);
        ASSERT_TRUE(PumpUntil([hwnd] { return GetForegroundWindow() == hwnd; })) << "Wine kept another window in front";
    }

    void PeerSays()
    {
        std::thread([this] { chat_->AppendChatText(L"vci:\nare you there?\n", false); }).join();
    }

    std::wstring ChatOption() { return frame_->GetPaintManager().FindControl(L"chat_box")->GetText().Str(); }

    CMainFrame* frame_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND other_ = nullptr;
    CChatBoxWnd* chat_ = nullptr;
    std::vector<FLASHWINFO> flashes_;
};

TEST_F(MainFrameAttentionWin32Test, AMessageWhileAnotherWindowIsInFrontFlashesTheTaskBarButtonUntilTheWindowIsInFront)
{
    const std::wstring plain = ChatOption();
    BringToFront(other_);
    PeerSays();
    ASSERT_TRUE(PumpUntil([this] { return !flashes_.empty(); })) << "FlashWindowEx was not called";
    EXPECT_EQ(flashes_[0].cbSize, sizeof(FLASHWINFO));
    EXPECT_EQ(flashes_[0].hwnd, hwnd_) << "not the main window's button";
    EXPECT_EQ(flashes_[0].dwFlags, static_cast<DWORD>(FLASHW_ALL | FLASHW_TIMERNOFG)) << "must flash until in front";
    EXPECT_EQ(flashes_[0].uCount, 0u);
    EXPECT_TRUE(PumpUntil([&] { return ChatOption() == plain + L" \u25CF"; })) << "the chat option lost its mark";

    // The technician comes back: the next message is seen, nothing flashes.
    BringToFront(hwnd_);
    const size_t before = flashes_.size();
    PeerSays();
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(flashes_.size(), before) << "flashed while the window was in front";

    // Away again: the next message flashes again.
    BringToFront(other_);
    PeerSays();
    EXPECT_TRUE(PumpUntil([&] { return flashes_.size() > before; })) << "a later message did not flash";
}

} // namespace
