// The two message dialogs with the program's skins: the text shown, the result of every way they
// end, and the system close command ending the program's loop as well.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "tests/support/row_name.h"
#include "tests/support/toolkit_test_env.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/window_wnd.h"
#include "ui/message_box_dlg.h"
#include "ui/yes_no_message_box_dlg.h"

using namespace toolkit_test;

namespace {

// The message box is created with a caption and a system menu, the question as a bare popup. The
// close tests send both the system command directly, so neither needs a close button to be
// clicked.
constexpr DWORD kMessageBoxStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kQuestionStyle = WS_POPUP | WS_VISIBLE;

// Once the dialog's window is there, does step with it, from the modal loop.
void WhenOpen(const wchar_t* className, std::function<void(HWND)> step)
{
    // ShowModal blocks its caller, so the step has to be armed beforehand and run from a timer
    // inside the modal loop. The timer looks for the window class every 2 ms and runs the step
    // once, on the first window found.
    auto* timer = new QTimer();
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, className, step = std::move(step)] {
        HWND hwnd = FindWindow(className, nullptr);
        if (hwnd == nullptr)
            return;
        // Stopped before the step runs: a step that pumps messages, as the one that waits 10 ms
        // does, would otherwise let the timer fire again and start the step a second time.
        timer->stop();
        // Deletion is deferred because the timer is still emitting the signal that runs this
        // lambda.
        timer->deleteLater();
        step(hwnd);
    });
    timer->start();
}

// Goes through Qt's mouse events on the control's widget, so the control's own input handling
// takes part. A failed ASSERT leaves only this helper; the calling step carries on.
void ClickControl(HWND hwnd, const wchar_t* name)
{
    CControlUI* control = FindControlIn(hwnd, name);
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(toolkit::WidgetOf(*control), Qt::LeftButton);
}

// A click notification from any control, as the toolkit raises it.
void NotifyClick(HWND hwnd, const wchar_t* name)
{
    CControlUI* control = FindControlIn(hwnd, name);
    ASSERT_NE(control, nullptr);
    // Skips mouse input altogether, so a control that is no button, such as the message text, can
    // be the sender too.
    control->GetManager()->SendNotify(control, DUI_MSGTYPE_CLICK);
}

UINT RunMessageBox(const wchar_t* text, std::function<void(HWND)> step)
{
    auto* dialog = new CMessageBoxDlg(CDuiString(text));
    EXPECT_NE(dialog->Create(nullptr, L"MessageBoxDlg", kMessageBoxStyle, 0, 0, 0, 400, 250), nullptr);
    dialog->CenterWindow();
    // Armed last before ShowModal, which returns only when the step has ended the dialog. The
    // lookup goes by window class, not by the name given to Create.
    WhenOpen(L"UIMessageBoxDlg", std::move(step));
    return dialog->ShowModal();
}

UINT RunQuestion(HWND owner, std::function<void(HWND)> step)
{
    auto* dialog = new CYesNoMessageBoxDlg(CDuiString(L"Enter it again?"));
    EXPECT_NE(dialog->Create(owner, L"BusyBoxDlg", kQuestionStyle, WS_EX_TOOLWINDOW, 0, 0, 450, 350), nullptr);
    dialog->CenterWindow();
    WhenOpen(L"UIYesNoMessageBoxDlg", std::move(step));
    return dialog->ShowModal();
}

class MessageDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { UseProjectResources(); }
    void TearDown() override
    {
        // The system close leaves its dialog window standing. Any leftover must go here, or the
        // next test's FindWindow would hand its step the old window.
        for (const wchar_t* cls : {L"UIMessageBoxDlg", L"UIYesNoMessageBoxDlg"})
            while (HWND hwnd = FindWindow(cls, nullptr))
                DestroyWindow(hwnd);
        Pump(std::chrono::milliseconds(1));
    }
};

TEST_F(MessageDialogsTest, TheMessageBoxShowsItsTextAndKeepsItsCreatorsSize)
{
    std::string shown;
    RECT client {};
    bool centred = false;
    // Text, size and position are taken inside the step, because the window no longer exists once
    // ShowModal has returned.
    const UINT result = RunMessageBox(L"Already running.", [&](HWND hwnd) {
        shown = Narrow(FindControlIn(hwnd, L"tip_message")->GetText());
        GetClientRect(hwnd, &client);
        RECT rc;
        GetWindowRect(hwnd, &rc);
        MONITORINFO monitor;
        GetMonitorInfo(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
        // Compares sums of opposite edges, which are twice the centre, so a difference of 2 allows
        // one pixel off centre. On a work area from 0 to 1920, a 400 wide dialog at 760 gives 760
        // + 1160 = 1920, a difference of 0; at 761 it gives 1922 and still passes.
        centred = std::abs((rc.left + rc.right) - (monitor.rcWork.left + monitor.rcWork.right)) <= 2
            && std::abs((rc.top + rc.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)) <= 2;
        ClickControl(hwnd, L"btn_ok");
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(shown, "Already running.");
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 250);
    EXPECT_TRUE(centred);
    EXPECT_EQ(FindWindow(L"UIMessageBoxDlg", nullptr), nullptr);
}

// One row for both click suites: the control that is clicked and the value ShowModal must then
// return.
struct ClickCase
{
    const char* name;
    const wchar_t* control;
    UINT result;
};

class MessageBoxClickTest : public MessageDialogsTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(MessageBoxClickTest, AnyClickInTheMessageBoxClosesItWithZero)
{
    const wchar_t* sender = GetParam().control;
    EXPECT_EQ(RunMessageBox(L"text", [sender](HWND hwnd) { NotifyClick(hwnd, sender); }), GetParam().result);
    EXPECT_EQ(FindWindow(L"UIMessageBoxDlg", nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(MessageDialogs, MessageBoxClickTest,
                         ::testing::Values(ClickCase {"ok_button", L"btn_ok", 0u},
                                           ClickCase {"message_text", L"tip_message", 0u}),
                         ByRowName());

class QuestionAnswerTest : public MessageDialogsTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(QuestionAnswerTest, YesAndNoGiveSixAndSeven)
{
    std::string question;
    const UINT result = RunQuestion(nullptr, [&](HWND hwnd) {
        question = Narrow(FindControlIn(hwnd, L"tip_message")->GetText());
        ClickControl(hwnd, GetParam().control);
    });
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(question, "Enter it again?");
}

INSTANTIATE_TEST_SUITE_P(MessageDialogs, QuestionAnswerTest,
                         ::testing::Values(ClickCase {"yes", L"btn_yes", IDYES}, ClickCase {"no", L"btn_no", IDNO}),
                         ByRowName());

TEST_F(MessageDialogsTest, AClickElsewhereInTheQuestionChangesNothing)
{
    bool stillOpen = false;
    const UINT result = RunQuestion(nullptr, [&](HWND hwnd) {
        NotifyClick(hwnd, L"tip_message");
        QTest::mouseClick(toolkit::WidgetOf(*FindControlIn(hwnd, L"tip_message")), Qt::LeftButton);
        // Gives a close that was only posted time to take effect before the window is checked.
        Pump(std::chrono::milliseconds(10));
        stillOpen = IsWindow(hwnd) != FALSE;
        // Ends the modal loop; the result IDNO also shows that the earlier clicks left no answer
        // behind.
        ClickControl(hwnd, L"btn_no");
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDNO);
}

class OwnerWnd : public CWindowWnd
{
public:
    LPCTSTR GetWindowClassName() const override { return L"UIOwnerWnd"; }
};

TEST_F(MessageDialogsTest, TheQuestionDisablesItsOwnerWhileItIsOpen)
{
    OwnerWnd owner;
    HWND o = owner.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
    // Starts as TRUE so that the test fails if the step never reads the owner's state.
    BOOL enabledDuring = TRUE;
    const UINT result = RunQuestion(o, [&](HWND hwnd) {
        enabledDuring = IsWindowEnabled(o);
        ClickControl(hwnd, L"btn_yes");
    });
    EXPECT_EQ(result, IDYES);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(o));
    DestroyWindow(o);
}

class SystemCloseOfDialogTest : public MessageDialogsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SystemCloseOfDialogTest, GivesZeroAndEndsTheProgramsLoop)
{
    const bool question = GetParam();
    // 99 is no result of either dialog, so it shows up if the dialog never ran.
    UINT result = 99;
    bool loopEnded = false;
    // The dialog runs inside the program's message loop, as it does from a window's handler.
    QTimer::singleShot(0, [&] {
        auto close = [](HWND hwnd) { SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); };
        result = question ? RunQuestion(nullptr, close) : RunMessageBox(L"text", close);
    });
    // Its return is the real check: had the close command ended only the dialog's modal loop, this
    // call would go on running and the expectations below would not be reached.
    CPaintManagerUI::MessageLoop();
    loopEnded = true;
    EXPECT_TRUE(loopEnded);
    EXPECT_EQ(result, 0u);
    // The window is left for the program's shutdown.
    EXPECT_NE(FindWindow(question ? L"UIYesNoMessageBoxDlg" : L"UIMessageBoxDlg", nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, SystemCloseOfDialogTest, ::testing::Bool(),
                         [](const auto& row) { return std::string(row.param ? "question" : "message_box"); });

} // namespace
