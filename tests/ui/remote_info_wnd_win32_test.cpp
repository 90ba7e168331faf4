// The kept session log of the session page on Win32 (under Wine, on a private X server), as the
// Linux build's remote_info_wnd_test shows it on Qt: the file holds the session's lines with their
// times and colour markers once the window is gone, Save log writes the same lines, Copy log puts
// exactly them on the clipboard (CF_UNICODETEXT, nothing after the text), and a log folder that
// cannot be written is said once while the session goes on.
//
// The interface list as on Qt (the same rows): every interface a line of the scrolling list, the
// chat's one marked and bold, the last line brought into view by scrolling the native rich edit.
//
// Connect given back on a hidden page takes no focus.
//
// The worker runs against no service (loopback port 1, where nothing listens): it logs one line.
#include <gtest/gtest.h>

#include <richedit.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "platform/text_conversion.h"
#include "tests/support/file_text.h"
#include "tests/support/row_name.h"
#include "tests/support/windows/win32_test_window.h"
#include "tests/ui/interface_list_rows.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "ui/remote_info_wnd.h"

using namespace win32_test;
namespace fs = std::filesystem;

namespace {

class RemoteInfoWndWin32Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseProjectResources();
        for (int number : {8, 70, 71, 72, 73, 74, 150, 152, 155, 208})
            multi_language_string_store::Add(number, L"M" + std::to_wstring(number));
        work_ = fs::temp_directory_path() / ("rd-remote-info-win32-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(work_);
        fs::create_directories(work_);
    }

    void TearDown() override
    {
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_); // the page deletes itself
        Pump(std::chrono::milliseconds(20));
        std::error_code ignored;
        fs::remove_all(work_, ignored);
    }

    void CreatePage(const fs::path& logFolder)
    {
        page_ = new CRemoteInfoWnd();
        page_->logFolder = logFolder.wstring();
        page_->ztTokenPath = (work_ / "no-token").string();
        page_->ztPlanetPath = (work_ / "no-planet").string();
        page_->ztPort = 1; // loopback: refused at once
        hwnd_ = page_->Create(nullptr, L"session", WS_POPUP | WS_VISIBLE, 0, 0, 0, 797, 565);
        ASSERT_NE(hwnd_, nullptr);
        ASSERT_TRUE(PumpUntil([this] { return !page_->KeptLogText().empty(); })) << "the worker logged nothing";
    }

    void Click(const wchar_t* name)
    {
        auto* button = dynamic_cast<CButtonUI*>(page_->GetPaintManager().FindControl(name));
        ASSERT_NE(button, nullptr) << "no button in the skin";
        ASSERT_TRUE(button->Activate());
        Pump(std::chrono::milliseconds(30));
    }

    static std::wstring ClipboardText()
    {
        std::wstring text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
            const size_t capacity = GlobalSize(data) / sizeof(wchar_t);
            if (units != nullptr)
                text.assign(units, wcsnlen(units, capacity));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }

    fs::path work_;
    CRemoteInfoWnd* page_ = nullptr;
    HWND hwnd_ = nullptr;
};

TEST_F(RemoteInfoWndWin32Test, TheLogFileHoldsTheSessionAndSaveAndCopyHandOverTheSameLines)
{
    CreatePage(work_ / "logs");
    page_->SessionLog(L"an error line\n", SessionWindowSide::kSeverityError);
    Pump(std::chrono::milliseconds(30));
    const fs::path file = page_->LogFilePath();
    EXPECT_EQ(file.parent_path(), work_ / "logs");
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(session-\d{8}-\d{6}\.log)")));

    const fs::path saved = work_ / "saved.log";
    page_->askSavePath = [&saved](std::wstring& path) {
        path = saved.wstring();
        return true;
    };
    const std::string before = page_->KeptLogText();
    const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ";
    EXPECT_TRUE(std::regex_search(before, std::regex("^" + time + "\\[info\\] M8 "))) << before;
    EXPECT_NE(before.find("[error] an error line\n"), std::string::npos) << before;
    Click(L"btn_save_log");
    EXPECT_EQ(rd_test::ReadFile(saved), before) << "Save log wrote other lines";
    EXPECT_NE(page_->KeptLogText().find("[info] M71 " + saved.string() + "\n"), std::string::npos);

    const std::string beforeCopy = page_->KeptLogText();
    Click(L"btn_copy_log");
    EXPECT_EQ(ClipboardText(), WideFromUtf8(beforeCopy)) << "the clipboard holds other text";
    EXPECT_NE(page_->KeptLogText().find("[info] M73\n"), std::string::npos);

    const std::string kept = page_->KeptLogText();
    DestroyWindow(hwnd_);
    EXPECT_EQ(rd_test::ReadFile(file), kept) << "the log file is not the session's lines";
}

// Connect given back while the user is on another page (the service answers again while a chat
// message is typed) takes no focus: a focused hidden Connect took the next space typed as a click
// and opened the network-number dialog over the chat.
TEST_F(RemoteInfoWndWin32Test, ConnectGivenBackOnTheHiddenPageTakesNoFocus)
{
    CreatePage(work_ / "logs");
    ShowWindow(hwnd_, SW_HIDE);
    Pump(std::chrono::milliseconds(20));
    std::thread([this] { page_->EnableButtonWithFocus(L"btn_connect"); }).join();
    Pump(std::chrono::milliseconds(50));
    CControlUI* connect = page_->GetPaintManager().FindControl(L"btn_connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_TRUE(connect->IsEnabled());
    EXPECT_FALSE(connect->IsFocused()) << "the focus moved to Connect on the hidden page";
    EXPECT_FALSE(IsWindowVisible(hwnd_)) << "the start-up variant does not show the page";
}

TEST_F(RemoteInfoWndWin32Test, ALogFolderThatCannotBeWrittenIsSaidOnceAndTheSessionGoesOn)
{
    const fs::path blocked = work_ / "not-a-folder";
    std::ofstream(blocked, std::ios::binary) << "a file where the log folder should be\n";
    CreatePage(blocked / "logs");
    page_->SessionLog(L"more\n", SessionWindowSide::kSeverityInformation);
    Pump(std::chrono::milliseconds(30));
    const std::string kept = page_->KeptLogText();
    const std::string said = "[error] M70 " + (blocked / "logs").string() + "\n";
    EXPECT_NE(kept.find(said), std::string::npos) << kept;
    EXPECT_EQ(kept.find(said), kept.rfind(said)) << "said more than once";
    EXPECT_NE(kept.find("[info] more\n"), std::string::npos) << "the session did not go on";
}

// The interfaces the worker shows, from its own thread: every one is a line of the scrolling list
// (scrolled to its end, the native rich edit shows the last line inside its window), the chat's one
// marked and bold, the others plain in the list's colour; "btn_next_iface" from two on.
class RemoteInfoWndWin32InterfaceListTest : public RemoteInfoWndWin32Test,
                                            public ::testing::WithParamInterface<InterfaceListRow>
{
protected:
    // The native rich edit of the control: the one inside the control's rectangle.
    HWND NativeOf(const CControlUI& control) const
    {
        const RECT pos = control.GetPos();
        for (HWND child = FindWindowExW(hwnd_, nullptr, MSFTEDIT_CLASS, nullptr); child != nullptr;
             child = FindWindowExW(hwnd_, child, MSFTEDIT_CLASS, nullptr)) {
            RECT at {};
            GetWindowRect(child, &at);
            MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&at), 2);
            if (at.left >= pos.left && at.top >= pos.top && at.right <= pos.right && at.bottom <= pos.bottom)
                return child;
        }
        return nullptr;
    }
};

TEST_P(RemoteInfoWndWin32InterfaceListTest, EveryInterfaceIsALineOfTheScrollingListAndTheChatsOneIsMarked)
{
    const InterfaceListRow& row = GetParam();
    CreatePage(work_ / "logs");
    auto* list = dynamic_cast<CRichEditUI*>(page_->GetPaintManager().FindControl(L"iface_list"));
    ASSERT_NE(list, nullptr) << "the interface list is not a scrolling list";
    std::thread([&] { page_->ShowInterfaces(InterfacesOf(row), row.chatWith); }).join();
    Pump(std::chrono::milliseconds(30));
    list->FlushToWidget();

    EXPECT_EQ(list->GetText().Str(), ExpectedListText(row));
    for (size_t i = 0; i < row.count; ++i) {
        CHARFORMAT2W format;
        ASSERT_TRUE(list->GetCharFormatAt(LineStart(row, i), format));
        const bool chat = i == row.chatWith;
        EXPECT_EQ(format.crTextColor, chat ? CRemoteInfoWnd::kInformationColour : CRemoteInfoWnd::kListColour)
            << "line " << i;
        EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, chat) << "line " << i;
    }
    EXPECT_EQ(page_->GetPaintManager().FindControl(L"btn_next_iface")->IsEnabled(), row.count >= 2);
    EXPECT_EQ(list->GetPos().bottom - list->GetPos().top, 64) << "the list keeps the skin's height";

    HWND native = NativeOf(*list);
    ASSERT_NE(native, nullptr) << "no native rich edit inside the list";
    const LRESULT lines = SendMessageW(native, EM_GETLINECOUNT, 0, 0);
    EXPECT_EQ(lines, static_cast<LRESULT>(std::max<size_t>(row.count, 1)));
    RECT client {};
    GetClientRect(native, &client);
    // However long the list, the chat's interface is in view as it is shown.
    if (row.chatWith != SessionWindowSide::kNoInterface) {
        POINTL chat {};
        SendMessageW(native, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&chat), LineStart(row, row.chatWith));
        EXPECT_GE(chat.y, 0) << "the chat's interface is not in view";
        EXPECT_LT(chat.y, client.bottom) << "the chat's interface is not in view";
    }
    SendMessageW(native, WM_VSCROLL, SB_BOTTOM, 0);
    Pump(std::chrono::milliseconds(30));
    // The last line's first character, scrolled to, lies inside the native window's client area.
    const LRESULT lastStart = SendMessageW(native, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
    POINTL at {};
    SendMessageW(native, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), lastStart);
    EXPECT_GE(at.y, 0) << "the last line cannot be brought into view";
    EXPECT_LT(at.y, client.bottom) << "the last line cannot be brought into view";
    if (row.count >= 10) {
        EXPECT_GT(SendMessageW(native, EM_GETFIRSTVISIBLELINE, 0, 0), 0)
            << "the lines that do not fit are not scrolled to";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoteInfoWndWin32InterfaceListTest, ::testing::ValuesIn(kInterfaceListRows),
                         ByRowName());

} // namespace
