// The session page on Qt's offscreen platform with its worker against zt-standin: the worker
// started on "windowinit", the log colours, reports from other threads posted to the UI thread
// and never waiting for it, the network ID dialog behind "btn_connect", and the window's
// destruction waiting until the worker has left every network.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "app/settings.h"
#include "platform/synch.h"
#include "tests/support/file_text.h"
#include "tests/support/row_name.h"
#include "tests/support/toolkit_test_env.h"
#include "tests/support/zt_standin_process.h"
#include "tests/ui/interface_list_rows.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/ui_lib.h"
#include "ui/remote_info_wnd.h"
#include "vpn/zt_network_manager.h"

using namespace std::chrono_literals;

namespace {

using toolkit_test::Pump;
using toolkit_test::PumpUntil;

constexpr DWORD kPageStyle = WS_POPUP | WS_VISIBLE;

// The fixture holds one service and one page per case, while the settings folder and the message
// texts are shared by the whole suite. A case that needs a setting writes it itself, so it does
// not depend on which cases ran before it.
class RemoteInfoWndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CPaintManagerUI::SetInstance(nullptr);
        toolkit_test::UseProjectResources();
        // Each message text is replaced by its number, so the log can be checked without any
        // translation: message 6 reads "M6", and a line built from it reads "M6 4f2a91c3d7".
        for (int number :
             {6, 8, 15, 16, 17, 18, 19, 26, 32, 35, 50, 51, 52, 53, 55, 56, 57, 58, 70, 71, 72, 73, 74, 150, 152, 155})
            multi_language_string_store::Add(number, L"M" + std::to_wstring(number));
        for (int number = 200; number <= 241; ++number)
            multi_language_string_store::Add(number, L"M" + std::to_wstring(number));
        // The settings folder is this test's own (XDG_CONFIG_HOME), never the user's: a known
        // network number is written there.
        ConfigHome().clear();
        ConfigHome() = std::filesystem::temp_directory_path() / ("rd-remote-info-" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id would bring its settings and logs
        // along, so it goes first. The variable is set before any page exists that could read the
        // settings.
        std::filesystem::remove_all(ConfigHome());
        setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        // The error_code overload keeps a failed removal from throwing out of the suite's
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(ConfigHome(), ignored);
    }

    static std::filesystem::path& ConfigHome()
    {
        // A function-local static returned by reference lets the static suite functions and the
        // cases share one path, which SetUpTestSuite assigns.
        static std::filesystem::path home;
        return home;
    }

    // This case's own log folder, never the user's.
    static std::filesystem::path LogFolder()
    {
        // For a parameterised case the name contains a slash before the row's name, so its logs
        // lie one folder deeper.
        return ConfigHome() / ("logs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    // Creates the page with its worker pointed at the stand-in (stopped first when serviceGone).
    void CreatePage(const std::string& scenario, bool serviceGone = false, const std::filesystem::path& logFolder = {})
    {
        ASSERT_TRUE(standin_.Start(scenario));
        page_ = new CRemoteInfoWnd();
        // These fields are filled before Create, because the window's creation leads to
        // "windowinit", where the worker starts and uses them.
        page_->logFolder = (logFolder.empty() ? LogFolder() : logFolder).wstring();
        page_->ztTokenPath = standin_.TokenPath();
        page_->ztPlanetPath = standin_.PlanetPath();
        page_->ztPort = standin_.Port();
        // Stopped only now, after its token path and port were taken: the page then holds
        // plausible values for a service that no longer answers.
        if (serviceGone)
            standin_.Stop();
        hwnd_ = page_->Create(nullptr, L"session", kPageStyle, 0, 0, 0, 797, 565);
        ASSERT_NE(hwnd_, nullptr);
        log_ = dynamic_cast<CRichEditUI*>(page_->GetPaintManager().FindControl(L"InfoBox"));
        connect_ = page_->GetPaintManager().FindControl(L"btn_connect");
        disconnect_ = page_->GetPaintManager().FindControl(L"btn_disconnect");
        ASSERT_NE(log_, nullptr);
        ASSERT_NE(connect_, nullptr);
        ASSERT_NE(disconnect_, nullptr);
    }

    void TearDown() override
    {
        // hwnd_ is null when CreatePage did not get that far, and stale when the case destroyed
        // the window itself; IsWindow covers both.
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_); // the page deletes itself
        // Runs what is still queued for this page, so that it does not carry over into the next
        // case.
        CPaintManagerUI::ProcessPendingMessages();
    }

    std::wstring LogText() { return log_->GetText().Str(); }

    // The log without the time at the start of each line; fails when a line has none.
    std::wstring LogLines()
    {
        static const std::wregex kStamp(L"^[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ");
        std::wstring text = LogText();
        std::wstring lines;
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find(L'\n', from);
            // The end includes the newline, so the joined result keeps its line breaks; a last
            // line without one runs to the end of the text. "12:34:56 M6 4f2a91c3d7\n" comes out
            // as "M6 4f2a91c3d7\n".
            end = end == std::wstring::npos ? text.size() : end + 1;
            std::wstring line = text.substr(from, end - from);
            EXPECT_TRUE(std::regex_search(line, kStamp)) << "a line without its time";
            lines += std::regex_replace(line, kStamp, L"", std::regex_constants::format_first_only);
            from = end;
        }
        return lines;
    }

    COLORREF ColourAt(long position)
    {
        CHARFORMAT2W format;
        EXPECT_TRUE(log_->GetCharFormatAt(position, format));
        // Checked at each position asked for, so a log text that was turned into a link or
        // underlined fails whatever its colour is.
        EXPECT_EQ(format.dwEffects & (CFE_UNDERLINE | CFE_LINK), 0u) << "at " << position;
        return format.crTextColor;
    }

    std::vector<NetworkStatusDto> JoinedNetworks()
    {
        // Asks the service through a manager of its own, so the answer does not rest on what the
        // page or its worker believes.
        ZTNetworkManager manager(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port());
        std::vector<NetworkStatusDto> networks;
        EXPECT_TRUE(manager.listNetworks(networks).Ok());
        return networks;
    }

    // As a member it is destroyed only after TearDown has run, so the worker can still reach the
    // service while DestroyWindow waits for it.
    ZtStandinProcess standin_;
    // Not owned: the page deletes itself with its window, and the control pointers below go with
    // it. None of them may be used after DestroyWindow.
    CRemoteInfoWnd* page_ = nullptr;
    HWND hwnd_ = nullptr;
    CRichEditUI* log_ = nullptr;
    CControlUI* connect_ = nullptr;
    CControlUI* disconnect_ = nullptr;
};

TEST_F(RemoteInfoWndTest, WindowInitStartsTheWorkerWhichEnablesConnect)
{
    CreatePage(R"({"networks":[{"number":"00000001","requestingPolls":0}]})");
    // Looked at before the test pumps anything: the worker may already be running, but its change
    // to the button waits in the queue.
    EXPECT_FALSE(connect_->IsEnabled()) << "the skin starts both buttons disabled";
    EXPECT_FALSE(disconnect_->IsEnabled());
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    EXPECT_EQ(LogLines(), L"M6 4f2a91c3d7\n");
    EXPECT_EQ(ColourAt(0), CRemoteInfoWnd::kInformationColour);
    EXPECT_FALSE(disconnect_->IsEnabled());
}

TEST_F(RemoteInfoWndTest, ServiceNotAnsweringIsNamedAndClosingIsImmediate)
{
    CreatePage("{}", true);
    ASSERT_TRUE(PumpUntil([&] { return !LogText().empty(); }, 5s));
    // Leaves time for further lines to arrive, since the match below covers the whole log and
    // would fail on a second report.
    Pump(200ms);
    // The bracketed part may be missing: both "M8 M201 M240 -1M241" and "M8 M201 [some text] M240
    // -1M241" match.
    EXPECT_TRUE(std::regex_match(LogLines(), std::wregex(LR"(M8 M201( \[[^\]]*\])? M240 -1M241\n)")))
        << "not running, named as such";
    EXPECT_FALSE(connect_->IsEnabled());
    EXPECT_FALSE(disconnect_->IsEnabled());
    // DestroyWindow waits for the worker, so a worker stuck waiting for the silent service would
    // show up in this time.
    auto start = std::chrono::steady_clock::now();
    DestroyWindow(hwnd_);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(RemoteInfoWndTest, LogLinesTakeTheirSeverityColourAndArePostedFromOtherThreads)
{
    CreatePage(R"({"networks":[]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    // The worker has already written its own line, so the positions below count from here.
    const long start = log_->GetTextLength();

    // From another thread, while the UI thread does nothing: the calls return at once.
    auto reporter = std::async(std::launch::async, [this] {
        page_->SessionLog(L"information line\n", 0);
        page_->SessionLog(L"error line\n", 2);
        page_->SessionLog(L"M19 12345678", 0);
        page_->SessionLog(L"  M26\n", 0);
        page_->SetButtonEnabled(L"btn_disconnect", true);
    });
    // The UI thread is blocked in this wait and handles no messages, so a report that needed it
    // could not finish within the two seconds.
    ASSERT_EQ(reporter.wait_for(2s), std::future_status::ready) << "a report waited for the UI thread";
    EXPECT_EQ(log_->GetTextLength(), start) << "appends run on the UI thread";
    EXPECT_FALSE(disconnect_->IsEnabled());

    CPaintManagerUI::ProcessPendingMessages();
    const std::wstring added = LogText().substr(static_cast<size_t>(start));
    // Each new line begins with the time; a text that continues a line does not.
    const std::wstring time = L"[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ";
    EXPECT_TRUE(std::regex_match(
        added, std::wregex(time + L"information line\n" + time + L"error line\n" + time + L"M19 12345678  M26\n")));
    // "HH:MM:SS" is eight characters, and the space after it makes nine.
    const long stampLength = 9;
    // "information line\n" has 17 characters, so the error line begins at start + 9 + 17 = start +
    // 26.
    const long errorAt = start + stampLength + static_cast<long>(std::wstring(L"information line\n").size());
    EXPECT_EQ(ColourAt(start), CRemoteInfoWnd::kInformationColour);
    EXPECT_EQ(ColourAt(errorAt - 1), CRemoteInfoWnd::kInformationColour);
    EXPECT_EQ(ColourAt(errorAt), RGB(255, 0, 0));
    // "error line" has ten characters, so offset 9 + 10 is its newline, still red, and offset 9 +
    // 11 is the first digit of the next line's time. A line's time and newline thus share its
    // colour.
    EXPECT_EQ(ColourAt(errorAt + stampLength + 10), RGB(255, 0, 0));
    EXPECT_EQ(ColourAt(errorAt + stampLength + 11), CRemoteInfoWnd::kInformationColour);
    long selStart = -1, selEnd = -1;
    log_->GetSel(selStart, selEnd);
    // The selection is still empty at the start, so appending coloured text has not moved the
    // user's selection.
    EXPECT_EQ(selStart, 0);
    EXPECT_EQ(selEnd, 0);
    EXPECT_TRUE(disconnect_->IsEnabled());
}

TEST_F(RemoteInfoWndTest, ButtonChangesShowThePageAgainExceptTheStartUpVariant)
{
    CreatePage(R"({"networks":[]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    // The user went to the chat page: the session page is hidden.
    page_->ShowWindow(false, false);
    CPaintManagerUI::ProcessPendingMessages();
    ASSERT_FALSE(IsWindowVisible(hwnd_));

    // The call comes from another thread, as the worker's do. Joining before pumping makes sure
    // that the request is queued when the messages are processed.
    std::thread([this] { page_->EnableButtonWithFocus(L"btn_connect"); }).join();
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_FALSE(IsWindowVisible(hwnd_)) << "the start-up variant does not show the window";
    EXPECT_FALSE(connect_->IsFocused()) << "the focus moved to Connect on the hidden page";

    std::thread([this] { page_->SetButtonEnabled(L"btn_connect", false); }).join();
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_TRUE(IsWindowVisible(hwnd_)) << "a button change shows the session page with activation";
    EXPECT_FALSE(connect_->IsEnabled());
}

// Types into the network ID dialog that "btn_connect" opens, then ends it with key.
void AnswerNetworkDialog(const QString& text, Qt::Key key, bool& found)
{
    // Activate does not return until the modal dialog ends, so the answer has to come from a timer
    // that fires inside the dialog's own loop. Callers therefore start this before Activate, and
    // found must live until the timer has stopped.
    auto* timer = new QTimer();
    // Shared because the lambda holds its captures by value and is not mutable; the count lives
    // behind the pointer.
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, text, key, attempts, &found] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowTitle() != QLatin1String("InputNWIdDlg") || !top->isVisible())
                continue;
            if (auto* entry = top->findChild<QLineEdit*>()) {
                found = true;
                // Stopped before any key is sent, so a tick that arrives while the keys are
                // handled cannot type the text a second time.
                timer->stop();
                timer->deleteLater();
                QTest::keyClicks(entry, text);
                QTest::keyClick(entry, key);
                return;
            }
        }
        // Gives up on the 201st tick, about two seconds at 10 ms each, and found stays false for
        // the caller to report.
        if (++*attempts > 200) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

TEST_F(RemoteInfoWndTest, ConnectButtonAsksForTheNetworkAndTheWorkerJoinsIt)
{
    CreatePage(R"({"networks":[{"number":"00000001","requestingPolls":0}]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    bool found = false;
    AnswerNetworkDialog("00000001", Qt::Key_Return, found);
    ASSERT_TRUE(dynamic_cast<CButtonUI*>(connect_)->Activate()); // runs the dialog modally
    EXPECT_TRUE(found) << "no network ID dialog";
    EXPECT_EQ(page_->networkId.Str(), L"00000001");
    ASSERT_TRUE(PumpUntil([&] { return LogText().find(L"M52\n") != std::wstring::npos; }, 8s));
    const std::string id = ZTNetworkManager::expandNetworkId("00000001", standin_.PlanetPath());
    EXPECT_NE(LogLines().find(L"M19 00000001 (M50 " + std::wstring(id.begin(), id.end())
                              + L")\nM26\nM17 10.147.17.5/24\nM52\n"),
              std::wstring::npos)
        << "the typed number, the network ID and the address this PC got";
    EXPECT_TRUE(disconnect_->IsEnabled());
    EXPECT_FALSE(connect_->IsEnabled());
    // Polled, because seeing M52 in the log does not show that the setting has been written yet.
    ASSERT_TRUE(PumpUntil([&] { return ReadLastNetworkNumberSetting() == L"00000001"; }, 3s))
        << "the number of a network that came up is kept as the last one used";
}

TEST_F(RemoteInfoWndTest, CancelledDialogSignalsNothing)
{
    CreatePage(R"({"networks":[]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    const std::wstring before = LogText();
    bool found = false;
    AnswerNetworkDialog("00000001", Qt::Key_Escape, found);
    ASSERT_TRUE(dynamic_cast<CButtonUI*>(connect_)->Activate());
    EXPECT_TRUE(found) << "no network ID dialog";
    EXPECT_TRUE(page_->networkId.IsEmpty());
    // A timeout of 0 only looks at the event. The worker could already have taken a signal, so the
    // unchanged log after 300 ms is checked as well.
    EXPECT_EQ(WaitForSingleObject(page_->connectEvent, 0), WAIT_TIMEOUT);
    Pump(300ms);
    EXPECT_EQ(LogText(), before);
    EXPECT_TRUE(connect_->IsEnabled());
}

TEST_F(RemoteInfoWndTest, DestroyingTheWindowWaitsUntilTheWorkerLeftEveryNetwork)
{
    // A diagnosis network (the stand-in's controller 5e6f7a8b9c) left behind by an earlier run.
    CreatePage(R"({"networks":[{"id":"5e6f7a8b9cabcdef","joined":true},
                               {"number":"00000001","requestingPolls":0}]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    // Does by hand what the dialog's answer leads to. The number is set before the event, so that
    // it is in place when the worker wakes.
    page_->networkId = L"00000001";
    SetEvent(page_->connectEvent);
    ASSERT_TRUE(PumpUntil([&] { return disconnect_->IsEnabled(); }, 8s));
    // The scenario starts with one network joined. If that one had stayed, the new one would make
    // two, so a count of one means that the worker left the old one.
    ASSERT_EQ(JoinedNetworks().size(), 1u);

    DestroyWindow(hwnd_);
    // Asked straight after DestroyWindow with no pumping between, so the leaving must have
    // finished before that call returned.
    EXPECT_TRUE(JoinedNetworks().empty()) << "the window went before the worker left the network";
}

// The dialog behind "btn_connect" offers the last number used: Enter alone connects to it again.
TEST_F(RemoteInfoWndTest, ConnectButtonOffersTheLastNumberUsed)
{
    ASSERT_TRUE(WriteLastNetworkNumberSetting(L"00000001"));
    CreatePage(R"({"networks":[]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    bool found = false;
    // No text is typed, so a number in networkId can only be the one the dialog offered.
    AnswerNetworkDialog("", Qt::Key_Return, found);
    ASSERT_TRUE(dynamic_cast<CButtonUI*>(connect_)->Activate());
    EXPECT_TRUE(found) << "no network ID dialog";
    EXPECT_EQ(page_->networkId.Str(), L"00000001") << "the dialog did not offer the last number";
}

// The kept log: its file holds the session's lines with their times and colour markers once the
// window is gone; Save log and Copy log hand over the same lines.
TEST_F(RemoteInfoWndTest, TheLogFileHoldsTheSessionAndSaveAndCopyHandOverTheSameLines)
{
    CreatePage(R"({"networks":[]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    page_->SessionLog(L"an error line\n", SessionWindowSide::kSeverityError);
    CPaintManagerUI::ProcessPendingMessages();
    const std::filesystem::path file = page_->LogFilePath();
    EXPECT_EQ(file.parent_path(), LogFolder());
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(session-\d{8}-\d{6}\.log)")))
        << file.filename();

    const std::filesystem::path saved = ConfigHome() / "saved.log";
    // With no older file in place, what is read back below must come from this save.
    std::filesystem::remove(saved);
    // Answers the question for a path without a user; returning true accepts the path it filled
    // in.
    page_->askSavePath = [&saved](std::wstring& path) {
        path = saved.wstring();
        return true;
    };
    // Taken before the button is pressed, because saving adds a line of its own (M71) that the
    // saved file does not hold.
    const std::string before = page_->KeptLogText();
    ASSERT_TRUE(dynamic_cast<CButtonUI*>(page_->GetPaintManager().FindControl(L"btn_save_log"))->Activate());
    CPaintManagerUI::ProcessPendingMessages();
    const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ";
    EXPECT_TRUE(std::regex_match(
        before, std::regex(time + "\\[info\\] M6 4f2a91c3d7\n" + time + "\\[error\\] an error line\n")))
        << before;
    EXPECT_EQ(rd_test::ReadFile(saved), before) << "Save log wrote other lines";
    EXPECT_NE(LogLines().find(L"M71 " + saved.wstring() + L"\n"), std::wstring::npos) << "the save is not said";

    ASSERT_TRUE(dynamic_cast<CButtonUI*>(page_->GetPaintManager().FindControl(L"btn_copy_log"))->Activate());
    CPaintManagerUI::ProcessPendingMessages();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    // rfind from position 0 is a "starts with" test. The copied text may go on after these lines,
    // since the M71 line was logged in between.
    EXPECT_EQ(copied.rfind(before, 0), 0u) << copied;
    EXPECT_NE(LogLines().find(L"M73\n"), std::wstring::npos);

    // Read while the page still exists. It now includes the M71 and M73 lines, and the file must
    // hold exactly this text, so closing may add nothing more.
    const std::string kept = page_->KeptLogText();
    DestroyWindow(hwnd_);
    EXPECT_EQ(rd_test::ReadFile(file), kept) << "the log file is not the session's lines";
    EXPECT_EQ(rd_test::ReadFile(file).find(standin_.Token()), std::string::npos) << "the token is in the log";
}

TEST_F(RemoteInfoWndTest, ALogFolderThatCannotBeWrittenIsSaidOnceAndTheSessionGoesOn)
{
    const std::filesystem::path blocked = ConfigHome() / "not-a-folder";
    // The suite's setup only removes this folder, so it may not exist yet when this case runs
    // alone.
    std::filesystem::create_directories(ConfigHome());
    // A regular file in the path makes creating "logs" below it fail whatever rights the user has,
    // which a read-only folder would not do for root. The temporary stream closes the file at the
    // end of this statement.
    std::ofstream(blocked) << "a file where the log folder should be\n";
    CreatePage(R"({"networks":[]})", false, blocked / "logs");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    page_->SessionLog(L"more\n", 0);
    CPaintManagerUI::ProcessPendingMessages();
    const std::wstring lines = LogLines();
    const std::wstring said = L"M70 " + (blocked / "logs").wstring() + L"\n";
    EXPECT_NE(lines.find(said), std::wstring::npos) << "the failure is not said";
    // The first and the last occurrence being the same place means that there is exactly one.
    EXPECT_EQ(lines.find(said), lines.rfind(said)) << "said more than once";
    EXPECT_NE(lines.find(L"M6 4f2a91c3d7\nmore\n"), std::wstring::npos) << "the session did not go on";
    EXPECT_NE(page_->KeptLogText().find("more\n"), std::string::npos) << "Save log would lose the lines";
}

// The interfaces the worker shows, from its own thread: every one is a line of the scrolling list
// (none cut off: scrolled to its end, the list shows the last line at its bottom), the chat's one
// marked and bold, the others plain in the list's colour; "btn_next_iface" from two on.
class RemoteInfoWndInterfaceListTest : public RemoteInfoWndTest, public ::testing::WithParamInterface<InterfaceListRow>
{
};

TEST_P(RemoteInfoWndInterfaceListTest, EveryInterfaceIsALineOfTheScrollingListAndTheChatsOneIsMarked)
{
    const InterfaceListRow& row = GetParam();
    CreatePage(R"({"networks":[]})");
    ASSERT_TRUE(PumpUntil([&] { return connect_->IsEnabled(); }, 5s));
    auto* list = dynamic_cast<CRichEditUI*>(page_->GetPaintManager().FindControl(L"iface_list"));
    ASSERT_NE(list, nullptr) << "the interface list is not a scrolling list";
    std::thread([&] { page_->ShowInterfaces(InterfacesOf(row), row.chatWith); }).join();
    CPaintManagerUI::ProcessPendingMessages();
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

    auto* edit = qobject_cast<QPlainTextEdit*>(toolkit::WidgetOf(*list));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(list->GetPos().bottom - list->GetPos().top, 64) << "the list keeps the skin's height";
    // An empty document still counts one block, hence the minimum of 1. Three interfaces must give
    // three blocks, so the text may not end in a newline, which would add a fourth.
    EXPECT_EQ(edit->document()->blockCount(), static_cast<int>(std::max<size_t>(row.count, 1)));
    Pump(20ms);
    // However long the list, the chat's interface is in view as it is shown.
    if (row.chatWith != SessionWindowSide::kNoInterface) {
        QTextCursor at(edit->document());
        at.setPosition(static_cast<int>(LineStart(row, row.chatWith)));
        // cursorRect is in viewport coordinates: a negative top means that the line lies above the
        // visible part, a bottom beyond the viewport's height that it lies below.
        const QRect line = edit->cursorRect(at);
        EXPECT_GE(line.top(), 0) << "the chat's interface is not in view";
        EXPECT_LE(line.bottom(), edit->viewport()->height()) << "the chat's interface is not in view";
    }
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    Pump(20ms);
    // Takes the line drawn 8 pixels above the lower edge. When the list is too short to reach that
    // point, the nearest text is the last line, so the check holds there too.
    const QTextBlock bottom = edit->cursorForPosition(QPoint(20, edit->viewport()->height() - 8)).block();
    EXPECT_EQ(bottom.blockNumber(), edit->document()->blockCount() - 1) << "the last line cannot be brought into view";
    // Only long rows must scroll: ten lines do not fit into 64 pixels, while for shorter lists
    // nothing is claimed.
    if (row.count >= 10) {
        EXPECT_GT(edit->verticalScrollBar()->maximum(), 0) << "the lines that do not fit are not scrolled to";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoteInfoWndInterfaceListTest, ::testing::ValuesIn(kInterfaceListRows), ByRowName());

} // namespace
