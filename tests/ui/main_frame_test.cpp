// The main frame on Qt's offscreen platform, with its real pages: page switching, closing with
// the close button (both pages' threads stopped before their windows are gone), the language menu
// and the exact or case-blind matching of the caption buttons. The session page talks to a
// zt-standin on a loopback port of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/language_index.h"
#include "app/message_table.h"
#include "platform/synch.h"
#include "tests/support/file_text.h"
#include "tests/support/row_name.h"
#include "tests/support/toolkit_test_env.h"
#include "tests/support/zt_standin_process.h"
#include "toolkit/core/mnemonic.h"
#include "toolkit/ui_lib.h"
#include "ui/chat_box_wnd.h"
#include "ui/main_frame.h"
#include "ui/remote_info_wnd.h"
#include "ui/ui_messages.h"
#include "version/program_version.h"

namespace {

// A button's text as a screen reader gets it: without the marker of its Alt key ("聊天(&H)" is 聊天).
std::wstring Words(CControlUI* control)
{
    return toolkit::ParseMnemonic(control->GetText().Str()).name;
}

using rd_test::ReadFile;

using toolkit_test::PumpUntil;

namespace fs = std::filesystem;

// A network the service has joined before the program started: the session page leaves it when
// it ends.
constexpr const char* kScenario = R"({"networks": [{"number": "00000001", "joined": true}]})";
// An own address of the chat that no other test binds: loopback carries all of 127/8.
constexpr const char* kChatAddress = "127.0.0.77";

// True when a socket without address reuse can bind address:12345, i.e. the chat transport does
// not hold the chat port there.
bool ChatPortFree(const char* address)
{
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(12345);
    inet_pton(AF_INET, address, &local.sin_addr);
    bool bound = bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    close(probe);
    return bound;
}

class MainFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CPaintManagerUI::SetInstance(nullptr);
        toolkit_test::UseProjectResources();
    }

    void SetUp() override
    {
        originalDir_ = fs::current_path();
        workDir_ = fs::temp_directory_path() / ("rd-main-frame-" + std::to_string(getpid()));
        fs::remove_all(workDir_);
        fs::create_directories(workDir_);
        fs::current_path(workDir_);
        // The settings folder is this test's own (XDG_CONFIG_HOME), never the user's.
        setenv("XDG_CONFIG_HOME", (workDir_ / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (workDir_ / "state").c_str(), 1); // the session page's log folder
        settingsFile_ = workDir_ / "config" / "remote-diagnostic" / "setting.ini";
        SetCurrentLanguageIndex(0);
        ASSERT_TRUE(loadMessageTable());
        ASSERT_TRUE(standin_.Start(kScenario));

        frame_ = new CMainFrame();
        hwnd_ = frame_->Create(nullptr, nullptr, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 600);
        ASSERT_NE(hwnd_, nullptr);
        session_ = dynamic_cast<CRemoteInfoWnd*>(frame_->GetPage(0));
        chat_ = dynamic_cast<CChatBoxWnd*>(frame_->GetPage(1));
        ASSERT_NE(session_, nullptr);
        ASSERT_NE(chat_, nullptr);
        sessionHwnd_ = session_->GetHWND();
        chatHwnd_ = chat_->GetHWND();
        // Before "windowinit" starts the worker: the session talks to this test's stand-in.
        session_->ztPort = standin_.Port();
        session_->ztTokenPath = standin_.TokenPath();
        session_->ztPlanetPath = standin_.PlanetPath();
        ASSERT_TRUE(PumpUntil([&] { return !standin_.Requests().empty(); }, std::chrono::milliseconds(5000)))
            << "the worker did not start";
    }

    void TearDown() override
    {
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_);
        CPaintManagerUI::ProcessPendingMessages();
        fs::current_path(originalDir_);
        fs::permissions(workDir_, fs::perms::owner_all);
        fs::remove_all(workDir_);
        SetCurrentLanguageIndex(0);
        loadMessageTable();
    }

    CControlUI* Find(const wchar_t* name) { return frame_->GetPaintManager().FindControl(name); }

    void Activate(const wchar_t* name)
    {
        auto* button = dynamic_cast<CButtonUI*>(Find(name));
        ASSERT_NE(button, nullptr) << "no control";
        ASSERT_TRUE(button->Activate());
        CPaintManagerUI::ProcessPendingMessages();
    }

    // Opens a menu as the frame does and clicks its item at index.
    void ClickMenuItem(LPCTSTR skin, int index)
    {
        auto* menu = new CMenuWnd(hwnd_);
        menu->Init(nullptr, skin, L"xml", POINT {100, 100});
        CPaintManagerUI::ProcessPendingMessages();
        auto* list = dynamic_cast<CContainerUI*>(menu->GetManager().GetRoot());
        ASSERT_NE(list, nullptr);
        auto* item = dynamic_cast<CMenuElementUI*>(list->GetItemAt(index));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->Activate());
        CPaintManagerUI::ProcessPendingMessages();
        CPaintManagerUI::ProcessPendingMessages();
    }

    ZtStandinProcess standin_;
    CMainFrame* frame_ = nullptr;
    HWND hwnd_ = nullptr;
    CRemoteInfoWnd* session_ = nullptr;
    CChatBoxWnd* chat_ = nullptr;
    HWND sessionHwnd_ = nullptr;
    HWND chatHwnd_ = nullptr;
    fs::path originalDir_;
    fs::path workDir_;
    fs::path settingsFile_;
};

TEST_F(MainFrameTest, CreatesBothPagesAndShowsTheVersion)
{
    EXPECT_TRUE(IsWindowVisible(sessionHwnd_));
    EXPECT_FALSE(IsWindowVisible(chatHwnd_));
    EXPECT_EQ(session_->chatWnd, chat_);
    EXPECT_EQ(frame_->GetCurrentPage(), -1);
    EXPECT_EQ(frame_->GetPage(CMainFrame::kPageCount), nullptr);
    EXPECT_EQ(frame_->GetPage(-1), nullptr);
    RECT page;
    ASSERT_TRUE(GetWindowRect(chatHwnd_, &page));
    POINT corner {page.left, page.top};
    ScreenToClient(hwnd_, &corner);
    EXPECT_EQ(corner.x, CMainFrame::kPageX);
    EXPECT_EQ(corner.y, CMainFrame::kPageY);
    EXPECT_EQ(page.right - page.left, CMainFrame::kPageWidth);
    EXPECT_EQ(page.bottom - page.top, CMainFrame::kPageHeight);
}

// A window found by its class name is one page, never the other.
TEST_F(MainFrameTest, EachPageAnswersItsOwnWindowClassName)
{
    EXPECT_STREQ(session_->GetWindowClassName(), L"UIRemoteInfoWnd");
    EXPECT_STREQ(chat_->GetWindowClassName(), L"UIChatBoxWnd");
}

// Both version labels show the build's version, which comes from the project's version.
struct VersionLabelCase
{
    const char* name;
    const wchar_t* label;
};

class MainFrameVersionLabelTest : public MainFrameTest, public ::testing::WithParamInterface<VersionLabelCase>
{
};

TEST_P(MainFrameVersionLabelTest, ShowsTheBuildsVersion)
{
    ASSERT_NE(Find(GetParam().label), nullptr);
    EXPECT_EQ(Find(GetParam().label)->GetText().Str(), kProgramVersionWide);
}

INSTANTIATE_TEST_SUITE_P(Labels, MainFrameVersionLabelTest,
                         ::testing::Values(VersionLabelCase {.name = "session page", .label = L"soft_ver"},
                                           VersionLabelCase {.name = "update log page", .label = L"upd_log_ver"}),
                         ByRowName());

// Each page option shows its page and hides the others, from the page shown before it.
struct PageOptionCase
{
    const char* name;
    const wchar_t* before; // the option chosen first; nullptr: none, as the frame starts
    const wchar_t* option;
    int page;
    bool sessionVisible;
    bool chatVisible;
};

const PageOptionCase kPageOptionCases[] = {
    {.name = "chat from the start",
     .before = nullptr,
     .option = L"chat_box",
     .page = 1,
     .sessionVisible = false,
     .chatVisible = true},
    {.name = "update log from the chat",
     .before = L"chat_box",
     .option = L"upd_log",
     .page = 2,
     .sessionVisible = false,
     .chatVisible = false},
    {.name = "session from the update log",
     .before = L"upd_log",
     .option = L"dev_mngr",
     .page = 0,
     .sessionVisible = true,
     .chatVisible = false},
    {.name = "chat from the session",
     .before = L"dev_mngr",
     .option = L"chat_box",
     .page = 1,
     .sessionVisible = false,
     .chatVisible = true},
};

class MainFramePageOptionTest : public MainFrameTest, public ::testing::WithParamInterface<PageOptionCase>
{
};

TEST_P(MainFramePageOptionTest, SwitchesTheVisiblePage)
{
    const PageOptionCase& c = GetParam();
    if (c.before != nullptr)
        Activate(c.before);
    Activate(c.option);
    EXPECT_EQ(frame_->GetCurrentPage(), c.page);
    EXPECT_EQ(IsWindowVisible(sessionHwnd_) != FALSE, c.sessionVisible);
    EXPECT_EQ(IsWindowVisible(chatHwnd_) != FALSE, c.chatVisible);
}

INSTANTIATE_TEST_SUITE_P(Options, MainFramePageOptionTest, ::testing::ValuesIn(kPageOptionCases), ByRowName());

// Another sender: no current page, and the visible page stays.
TEST_F(MainFrameTest, ASelectionOfAnotherSenderKeepsTheVisiblePage)
{
    Activate(L"chat_box");
    ASSERT_TRUE(IsWindowVisible(chatHwnd_));
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_SELECTCHANGED;
    msg.pSender = Find(L"soft_ver");
    frame_->Notify(msg);
    EXPECT_EQ(frame_->GetCurrentPage(), -1);
    EXPECT_TRUE(IsWindowVisible(chatHwnd_));
    EXPECT_FALSE(IsWindowVisible(sessionHwnd_));
}

TEST_F(MainFrameTest, MinimiseButtonMinimisesTheFrame)
{
    Activate(L"minbtn");
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(hwnd_) != FALSE; }, std::chrono::milliseconds(2000)));
    EXPECT_TRUE(IsWindow(hwnd_));
}

TEST_F(MainFrameTest, CloseButtonDestroysBothPagesAfterTheirThreadsHaveStopped)
{
    // A connected chat holds the chat port on its own address.
    chat_->Channel().Start({.nodeAddress = "", .localAddress = kChatAddress, .peerAddress = "127.0.0.78"});
    CControlUI* send = chat_->GetPaintManager().FindControl(L"btn_send");
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return send->IsEnabled(); }, std::chrono::milliseconds(5000)))
        << "the transport did not start";
    ASSERT_FALSE(ChatPortFree(kChatAddress));
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const auto& r : standin_.Requests())
                if (r.target == "/status")
                    return true;
            return false;
        },
        std::chrono::milliseconds(5000)));

    Activate(L"closebtn");
    CPaintManagerUI::ProcessPendingMessages();

    EXPECT_FALSE(IsWindow(hwnd_));
    EXPECT_FALSE(IsWindow(sessionHwnd_));
    EXPECT_FALSE(IsWindow(chatHwnd_));
    // Both threads ended while their windows were destroyed: the chat port is free again and the
    // session worker has left the network it found joined.
    EXPECT_TRUE(ChatPortFree(kChatAddress));
    bool left = false;
    for (const auto& r : standin_.Requests())
        if (r.method == "DELETE" && r.target.rfind("/network/", 0) == 0)
            left = true;
    EXPECT_TRUE(left) << "the session worker did not leave the network before its window was gone";
}

// The program's end is announced before any window goes: the session page sets its quit event at
// once and its worker leaves the network while the windows still stand, so that a slow teardown of
// the windows (Wine without a window manager waits 2 s for each top-level window's withdrawal)
// and a slow service add up no more.
TEST_F(MainFrameTest, TheProgramsEndStartsTheWorkersWayOutBeforeAnyWindowGoes)
{
    SendMessage(hwnd_, WM_PROGRAM_ENDING, 0, 0);
    EXPECT_EQ(WaitForSingleObject(session_->quitEvent, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const auto& r : standin_.Requests())
                if (r.method == "DELETE" && r.target.rfind("/network/", 0) == 0)
                    return true;
            return false;
        },
        std::chrono::milliseconds(5000)))
        << "the worker did not leave while the windows stood";
    EXPECT_TRUE(IsWindow(hwnd_));
    EXPECT_TRUE(IsWindow(sessionHwnd_));
}

TEST_F(MainFrameTest, ChoosingTheActiveLanguageWritesNothingAndReloadsTheTable)
{
    CPaintManagerUI::AddMultiLanguageString(120, L"stale text");
    ClickMenuItem(L"menu_setting.xml", 0);
    EXPECT_FALSE(fs::exists(settingsFile_));
    EXPECT_EQ(GetCurrentLanguageIndex(), 0);
    EXPECT_EQ(CPaintManagerUI::GetMultiLanguageString(120).Str(), L"Remote Diagnostic");
}

TEST_F(MainFrameTest, ChoosingChineseWritesTheSettingAndRedrawsEveryWindow)
{
    ClickMenuItem(L"menu_setting.xml", 1);
    EXPECT_NE(ReadFile(settingsFile_).find("LanguageIndex=1"), std::string::npos);
    EXPECT_FALSE(fs::exists(workDir_ / "setting.ini")) << "the working directory is not the settings folder";
    EXPECT_EQ(GetCurrentLanguageIndex(), 1);
    ASSERT_TRUE(
        PumpUntil([&] { return Find(L"app_title")->GetText().Str() == L"远程诊断"; }, std::chrono::milliseconds(2000)));
    // The words of the buttons, without their Alt keys' markers.
    EXPECT_EQ(Words(chat_->GetPaintManager().FindControl(L"btn_send")), L"发送");
    EXPECT_EQ(Words(session_->GetPaintManager().FindControl(L"btn_connect")), L"连接");
}

TEST_F(MainFrameTest, AMenuPositionBeyondTheLanguagesIsStoredAndReadsAsEnglish)
{
    ClickMenuItem(L"menu_setting.xml", 1);
    ASSERT_EQ(GetCurrentLanguageIndex(), 1);
    const wchar_t* threeItems
        = L"<Window size=\"150,120\"><Menu><MenuElement text=\"English\" height=\"36\"/>"
          L"<MenuElement text=\"Chinese\" height=\"36\"/><MenuElement text=\"Third\" height=\"36\"/>"
          L"</Menu></Window>";
    ClickMenuItem(threeItems, 2);
    EXPECT_NE(ReadFile(settingsFile_).find("LanguageIndex=2"), std::string::npos);
    EXPECT_EQ(GetCurrentLanguageIndex(), 2);
    EXPECT_EQ(CPaintManagerUI::GetMultiLanguageString(120).Str(), L"Remote Diagnostic");
    ASSERT_TRUE(PumpUntil([&] { return Find(L"app_title")->GetText().Str() == L"Remote Diagnostic"; },
                          std::chrono::milliseconds(2000)));
}

TEST_F(MainFrameTest, AnUnwritableSettingsFolderChangesNothing)
{
    // Root writes through permission bits, so as root the read-only place is /proc.
    fs::path readOnly = workDir_ / "read-only";
    if (geteuid() == 0) {
        readOnly = "/proc";
    } else {
        fs::create_directories(readOnly);
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    }
    setenv("XDG_CONFIG_HOME", readOnly.c_str(), 1);
    ClickMenuItem(L"menu_setting.xml", 1);
    EXPECT_EQ(GetCurrentLanguageIndex(), 0);
    EXPECT_FALSE(fs::exists(readOnly / "remote-diagnostic" / "setting.ini"));
    EXPECT_EQ(CPaintManagerUI::GetMultiLanguageString(120).Str(), L"Remote Diagnostic");
    EXPECT_EQ(Find(L"app_title")->GetText().Str(), L"Remote Diagnostic");
}

TEST_F(MainFrameTest, MenuButtonIsMatchedIgnoringCaseAndCloseButtonExactly)
{
    // A settings button named in other letter case still opens the menu.
    Find(L"menubtn")->SetName(L"MenuBtn");
    Activate(L"MenuBtn");
    HWND menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = FindWindow(L"UIMenuWnd", nullptr)) != nullptr; },
                          std::chrono::milliseconds(2000)))
        << "no menu opened";
    DestroyWindow(menu);
    CPaintManagerUI::ProcessPendingMessages();

    // A close button named in other letter case does nothing.
    Find(L"closebtn")->SetName(L"CloseBtn");
    Activate(L"CloseBtn");
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_TRUE(IsWindow(hwnd_));
    EXPECT_TRUE(IsWindow(sessionHwnd_));
}

// The window manager and a task bar show the program's name in the language in use.
TEST_F(MainFrameTest, TheTitleIsTheProgramsNameInTheLanguageInUse)
{
    auto titleOfFrame = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == QStringLiteral("Remote Diagnostic"))
                return std::wstring(L"Remote Diagnostic");
            else if (top->isVisible() && top->windowTitle() == QString::fromWCharArray(L"远程诊断"))
                return std::wstring(L"远程诊断");
        return std::wstring();
    };
    EXPECT_EQ(titleOfFrame(), L"Remote Diagnostic");
    ClickMenuItem(L"menu_setting.xml", 1);
    ASSERT_TRUE(PumpUntil([&] { return titleOfFrame() == L"远程诊断"; }, std::chrono::milliseconds(2000)))
        << "the title did not follow the switch";
}

// Enlarged or maximised, the pages fill the frame below its header and their skins reflow.
TEST_F(MainFrameTest, ThePagesFollowTheFrameWhenItGrows)
{
    ASSERT_TRUE(MoveWindow(hwnd_, 0, 0, 1200, 900, TRUE));
    CPaintManagerUI::ProcessPendingMessages();
    RECT client {};
    ASSERT_TRUE(GetClientRect(hwnd_, &client));
    ASSERT_GT(client.right, 1000);
    for (HWND page : {sessionHwnd_, chatHwnd_}) {
        RECT r {};
        ASSERT_TRUE(GetWindowRect(page, &r));
        EXPECT_EQ(r.right - r.left, client.right - 2 * CMainFrame::kPageX);
        EXPECT_EQ(r.bottom - r.top, client.bottom - CMainFrame::kPageY - 1);
    }
    CControlUI* log = session_->GetPaintManager().FindControl(L"InfoBox");
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log->GetPos().right - log->GetPos().left > CMainFrame::kPageWidth; },
                          std::chrono::milliseconds(2000)))
        << "the session log keeps its old width";
}

struct MarkCase
{
    const char* name;
    int languageIndex;
    const wchar_t* marked; // the item that carries the mark
    const wchar_t* plain;
};

class MainFrameLanguageMarkTest : public MainFrameTest, public ::testing::WithParamInterface<MarkCase>
{
};

TEST_P(MainFrameLanguageMarkTest, TheMenuMarksTheLanguageInUse)
{
    SetCurrentLanguageIndex(GetParam().languageIndex);
    auto* menu = new CMenuWnd(hwnd_);
    menu->Init(nullptr, L"menu_setting.xml", L"xml", POINT {100, 100});
    frame_->MarkLanguageInUse(*menu);
    CPaintManagerUI::ProcessPendingMessages();
    CControlUI* marked = menu->GetManager().FindControl(GetParam().marked);
    CControlUI* plain = menu->GetManager().FindControl(GetParam().plain);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(marked->GetText().Str().rfind(L"\u2713 ", 0), 0u) << "the language in use is not marked";
    EXPECT_NE(plain->GetText().Str().rfind(L'\u2713', 0), 0u) << "the other language is marked too";
    ::DestroyWindow(menu->GetHWND());
    CPaintManagerUI::ProcessPendingMessages();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MainFrameLanguageMarkTest,
    ::testing::Values(
        MarkCase {.name = "english", .languageIndex = 0, .marked = L"menu_english", .plain = L"menu_chinese"},
        MarkCase {.name = "chinese", .languageIndex = 1, .marked = L"menu_chinese", .plain = L"menu_english"},
        MarkCase {
            .name = "other_reads_as_english", .languageIndex = 2, .marked = L"menu_english", .plain = L"menu_chinese"}),
    [](const auto& row) { return std::string(row.param.name); });

// A message from the peer while another page is shown marks the chat page option until it is shown.
TEST_F(MainFrameTest, TheChatOptionShowsUnreadMessagesUntilThePageIsShown)
{
    auto chatOption = [&] { return Words(Find(L"chat_box")); };
    const std::wstring plain = chatOption();
    auto peerSays = [&] { std::thread([&] { chat_->AppendChatText(L"vci:\nhello\n", false); }).join(); };

    peerSays();
    ASSERT_TRUE(PumpUntil([&] { return chatOption() == plain + L" \u25CF"; }, std::chrono::milliseconds(2000)))
        << "no mark on the chat option";
    Activate(L"chat_box");
    EXPECT_EQ(chatOption(), plain) << "the mark stays after the page was shown";

    peerSays(); // read as it arrives: no mark
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_EQ(chatOption(), plain);

    Activate(L"dev_mngr");
    peerSays();
    EXPECT_TRUE(PumpUntil([&] { return chatOption() == plain + L" \u25CF"; }, std::chrono::milliseconds(2000)))
        << "the next arrival is not marked";
    std::thread([&] { chat_->AppendChatText(L"PC:\nown\n", true); }).join();
    CPaintManagerUI::ProcessPendingMessages();
    Activate(L"chat_box");
    EXPECT_EQ(chatOption(), plain);

    // The option's text follows a language switch after it was marked.
    ClickMenuItem(L"menu_setting.xml", 1);
    EXPECT_TRUE(PumpUntil([&] { return chatOption() == L"聊天"; }, std::chrono::milliseconds(2000)))
        << "the chat option stayed in the old language";
}

// A message while another window is active asks for attention (FlashWindowEx, until the window
// comes to the foreground) and marks the chat option even on the chat page; once the frame is
// active again the mark goes and nothing more is asked for. The call is recorded here; the urgency
// hint that the Linux toolkit sets for it is read from X by the end-to-end test.
TEST_F(MainFrameTest, AMessageWhileAnotherWindowIsActiveAsksForAttentionAndKeepsTheMark)
{
    std::vector<FLASHWINFO> flashes;
    frame_->flashWindowEx = [&flashes](PFLASHWINFO info) {
        flashes.push_back(*info);
        return TRUE;
    };
    auto chatOption = [&] { return Words(Find(L"chat_box")); };
    const std::wstring plain = chatOption();
    auto peerSays = [&] { std::thread([&] { chat_->AppendChatText(L"vci:\nare you there?\n", false); }).join(); };
    QWidget* frameWidget = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == QStringLiteral("Remote Diagnostic"))
            frameWidget = top;
    ASSERT_NE(frameWidget, nullptr);
    Activate(L"chat_box");

    QWidget other; // the diagnosis application in front
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &other; }, std::chrono::milliseconds(2000)));
    peerSays();
    ASSERT_TRUE(PumpUntil([&] { return !flashes.empty(); }, std::chrono::milliseconds(2000)))
        << "no attention asked for";
    EXPECT_EQ(flashes[0].hwnd, hwnd_);
    EXPECT_EQ(flashes[0].dwFlags, FLASHW_ALL | FLASHW_TIMERNOFG) << "must last until the window is in front";
    EXPECT_EQ(chatOption(), plain + L" \u25CF") << "unseen on the chat page behind another window";

    frameWidget->activateWindow();
    ASSERT_TRUE(
        PumpUntil([&] { return QApplication::activeWindow() == frameWidget; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(chatOption(), plain) << "the mark stays once the window is in front on the chat page";
    peerSays();
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_EQ(flashes.size(), 1u) << "asked for attention while in front";
    EXPECT_EQ(chatOption(), plain);

    other.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &other; }, std::chrono::milliseconds(2000)));
    peerSays();
    EXPECT_TRUE(PumpUntil([&] { return flashes.size() == 2; }, std::chrono::milliseconds(2000)))
        << "the next message behind another window asked for nothing";
}

} // namespace
