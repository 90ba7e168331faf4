// The shared window chrome: the caption style removed at creation, the hit-test table that
// drives dragging, the round-corner region, maximising to the work area, and every system close
// (command, window manager, Alt+F4) ending the program's message loop.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "tests/support/row_name.h"
#include "tests/support/toolkit_test_env.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/window_wnd.h"
#include "ui/window_chrome.h"

using namespace toolkit_test;

namespace {

// The session page's pop-up style, and the main frame's with its maximise box.
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFrameStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;

// The hit-test rows lean on these sizes. The caption inset 12,0,12,40 in a 500 px wide window
// covers x from 12 to 488 and y from 0 to 40, so the two 12 px gaps lie just outside it. The fixed
// widths add up to 264, which leaves 236 px for "space".
const char* const kSkin = R"(<Window caption="12,0,12,40" roundcorner="10,10">
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <HorizontalLayout name="bar" height="40">
      <Control name="left_gap" width="12"/>
      <Label name="title" text="Title" width="100"/>
      <Button name="btn" text="B" width="40"/>
      <Option name="opt" text="O" width="40"/>
      <Text name="txt" text="T" width="60"/>
      <Control name="space"/>
      <Control name="right_gap" width="12"/>
    </HorizontalLayout>
    <Label name="body_label" text="below the caption" height="40"/>
    <Control name="body"/>
  </VerticalLayout>
</Window>)";

// A window that owns a paint manager and a chrome and adds no behaviour of its own, so what the
// tests see comes from the chrome or the default handling behind it. It must be created with new,
// because its final message deletes it.
class ChromeWnd : public CWindowWnd, public INotifyUI
{
public:
    // The callback records whether the control tree already existed when the chrome ran it. The
    // flag also stays false if the callback is never run.
    explicit ChromeWnd(const wchar_t* skin)
        : chrome_(*this, pm, *this, skin, [this] { createdWithTree = pm.GetRoot() != nullptr; })
    {
    }
    LPCTSTR GetWindowClassName() const override { return L"UIChromeTestWnd"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    // The chrome sees each message first. When it returns true, lRes is the final answer;
    // otherwise the message goes on through PassOn.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT lRes = 0;
        if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
            return lRes;
        return chrome_.PassOn(uMsg, wParam, lParam);
    }
    void Notify(TNotifyUI&) override { }
    // As every window of the program that is created with new: gone with its native window.
    void OnFinalMessage(HWND) override { delete this; }

    // Gives the top-level Qt window that holds the root control's widget. The root must exist by
    // then, which Open waits for.
    QWidget* Widget() { return toolkit::WidgetOf(*pm.GetRoot())->window(); }
    // Takes the middle of the control in client coordinates, moved sideways by dx, and converts it
    // to screen coordinates, which is what WM_NCHITTEST carries. The name must be one in the
    // loaded skin, since the result of the lookup is used directly.
    POINT ScreenPointOf(const wchar_t* name, int dx = 0)
    {
        RECT pos = pm.FindControl(name)->GetPos();
        POINT pt {(pos.left + pos.right) / 2 + dx, (pos.top + pos.bottom) / 2};
        ClientToScreen(m_hWnd, &pt);
        return pt;
    }

    // Declared ahead of chrome_, which is given a reference to it: members are built in
    // declaration order and destroyed in reverse, so the paint manager outlives the chrome.
    CPaintManagerUI pm;
    bool createdWithTree = false;

private:
    CWindowChrome chrome_;
};

class ChromeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto dir = UseTemporaryResources();
        WriteFile(dir / "chrome.xml", kSkin);
        // No caption and no roundcorner attribute: the counter-case for the region test.
        WriteFile(dir / "square.xml", "<Window><VerticalLayout name=\"root\"/></Window>");
    }
    void TearDown() override
    {
        for (HWND hwnd : {FindWindow(L"UIChromeTestWnd", nullptr), FindWindow(L"UIChromeTestWnd", nullptr)})
            if (hwnd != nullptr)
                DestroyWindow(hwnd);
        Pump(std::chrono::milliseconds(1));
    }
    // Returns once the control tree is there, so callers may look up controls at once. The checks
    // are EXPECT and not ASSERT because gtest's fatal assertions need a function returning void.
    ChromeWnd* Open(const wchar_t* skin = L"chrome.xml", DWORD style = kDialogStyle)
    {
        auto* wnd = new ChromeWnd(skin); // deletes itself when its window is destroyed
        EXPECT_NE(wnd->Create(nullptr, L"chrome", style, 0, 100, 80, 500, 300), nullptr);
        EXPECT_TRUE(PumpUntil([wnd] { return wnd->pm.GetRoot() != nullptr; }));
        Pump(std::chrono::milliseconds(5));
        return wnd;
    }
};

TEST_F(ChromeTest, CreationDropsTheCaptionStyleAndBuildsTheSkinBeforeTheWindowsOwnStep)
{
    ChromeWnd* wnd = Open();
    const DWORD style = static_cast<DWORD>(GetWindowLong(*wnd, GWL_STYLE));
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, and both have to go. The two clip styles
    // are already in kDialogStyle, so OR-ing them in states that they must survive.
    EXPECT_EQ(style, (kDialogStyle & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    EXPECT_EQ(style & WS_CAPTION, 0u);
    // True only if the skin was built before the chrome called back, which proves the order of the
    // two steps.
    EXPECT_TRUE(wnd->createdWithTree);
    EXPECT_TRUE(wnd->Widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// One point and the answer expected there. The control is looked up in kSkin; dx is 0 in every
// row, so each point is the control's centre.
struct HitTestCase
{
    const char* name;
    const wchar_t* control;
    int dx;
    LRESULT expected;
};

class ChromeHitTest : public ChromeTest, public ::testing::WithParamInterface<HitTestCase>
{
};

TEST_P(ChromeHitTest, DragsOnlyByPlainControlsInsideTheCaption)
{
    ChromeWnd* wnd = Open();
    POINT pt = wnd->ScreenPointOf(GetParam().control, GetParam().dx);
    // Worked through for "title": it spans x 12 to 112 and y 0 to 40, so its centre (62, 20) is
    // inside the caption and a plain label gives HTCAPTION. "btn" has its centre at (132, 20),
    // also inside, yet must give HTCLIENT.
    EXPECT_EQ(SendMessage(*wnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Chrome, ChromeHitTest,
                         ::testing::Values(HitTestCase {"caption_label", L"title", 0, HTCAPTION},
                                           HitTestCase {"caption_empty_area", L"space", 0, HTCAPTION},
                                           // buttons, options and texts stay clickable
                                           HitTestCase {"caption_button", L"btn", 0, HTCLIENT},
                                           HitTestCase {"caption_option", L"opt", 0, HTCLIENT},
                                           HitTestCase {"caption_text", L"txt", 0, HTCLIENT},
                                           // left of the caption's left edge (12 px in), right of its right edge
                                           HitTestCase {"left_of_the_caption", L"left_gap", 0, HTCLIENT},
                                           HitTestCase {"right_of_the_caption", L"right_gap", 0, HTCLIENT},
                                           // below the caption
                                           HitTestCase {"label_below_the_caption", L"body_label", 0, HTCLIENT},
                                           HitTestCase {"body_below_the_caption", L"body", 0, HTCLIENT}),
                         ByRowName());

TEST_F(ChromeTest, NonClientMessagesAreAnsweredByTheChrome)
{
    ChromeWnd* wnd = Open();
    // Zero leaves the whole window rectangle as client area, with no frame set aside.
    EXPECT_EQ(SendMessage(*wnd, WM_NCCALCSIZE, FALSE, 0), 0);
    EXPECT_EQ(SendMessage(*wnd, WM_NCPAINT, 1, 0), 0);
    // The answer is the reverse of the flag sent. For a deactivation (0), TRUE lets the change go
    // ahead; FALSE would hold it back.
    EXPECT_EQ(SendMessage(*wnd, WM_NCACTIVATE, 0, 0), TRUE);
    EXPECT_EQ(SendMessage(*wnd, WM_NCACTIVATE, 1, 0), FALSE);
}

TEST_F(ChromeTest, RoundCornersCutTheWindowOnEveryResize)
{
    ChromeWnd* wnd = Open();
    QWidget* w = wnd->Widget();
    // The first size is the one the window was created with; the second proves the region is
    // rebuilt. A mask left over from 500x300 would still contain (319, 0) and (0, 239), and the
    // corner checks would fail.
    for (QSize size : {QSize(500, 300), QSize(320, 240)}) {
        w->resize(size);
        Pump(std::chrono::milliseconds(1));
        const QRegion mask = w->mask();
        ASSERT_FALSE(mask.isEmpty());
        EXPECT_FALSE(mask.contains(QPoint(0, 0)));
        EXPECT_FALSE(mask.contains(QPoint(size.width() - 1, 0)));
        EXPECT_FALSE(mask.contains(QPoint(0, size.height() - 1)));
        // The middles of the edges must stay in, so that a mask which is merely too small does not
        // pass.
        EXPECT_TRUE(mask.contains(QPoint(size.width() / 2, 0)));
        EXPECT_TRUE(mask.contains(QPoint(0, size.height() / 2)));
        EXPECT_TRUE(mask.contains(QPoint(size.width() / 2, size.height() - 1)));
    }
    ChromeWnd* square = Open(L"square.xml");
    // An empty mask is Qt's way of saying that the window is not clipped at all.
    EXPECT_TRUE(square->Widget()->mask().isEmpty());
    DestroyWindow(*square);
}

TEST_F(ChromeTest, MaximisingFillsTheWorkAreaAndRestoringGivesTheSizeBack)
{
    ChromeWnd* wnd = Open(L"chrome.xml", kFrameStyle);
    RECT before;
    GetWindowRect(*wnd, &before);
    MONITORINFO monitor;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(*wnd, MONITOR_DEFAULTTOPRIMARY), &monitor));
    SendMessage(*wnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump(std::chrono::milliseconds(1));
    EXPECT_TRUE(IsZoomed(*wnd));
    RECT zoomed;
    GetWindowRect(*wnd, &zoomed);
    // Compared with rcWork, which leaves out the space reserved by panels, and not with the full
    // monitor rectangle.
    EXPECT_EQ(zoomed.left, monitor.rcWork.left);
    EXPECT_EQ(zoomed.top, monitor.rcWork.top);
    EXPECT_EQ(zoomed.right, monitor.rcWork.right);
    EXPECT_EQ(zoomed.bottom, monitor.rcWork.bottom);
    SendMessage(*wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump(std::chrono::milliseconds(1));
    RECT after;
    GetWindowRect(*wnd, &after);
    EXPECT_FALSE(IsZoomed(*wnd));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(ChromeTest, MinimiseGoesToTheDefaultHandlingAndRestoreBringsTheWindowBack)
{
    ChromeWnd* wnd = Open(L"chrome.xml", kFrameStyle);
    SendMessage(*wnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump(std::chrono::milliseconds(5));
    EXPECT_TRUE(IsIconic(*wnd));
    // Minimised, the region is left as it was and WM_NCACTIVATE goes on to the default handling.
    EXPECT_EQ(SendMessage(*wnd, WM_NCACTIVATE, 0, 0), TRUE);
    // The same command that undoes maximising also brings back a minimised window.
    SendMessage(*wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump(std::chrono::milliseconds(5));
    EXPECT_FALSE(IsIconic(*wnd));
}

TEST_F(ChromeTest, ADoubleClickOnTheCaptionMaximisesWhereTheStyleAllows)
{
    ChromeWnd* frame = Open(L"chrome.xml", kFrameStyle); // WS_OVERLAPPEDWINDOW: maximise box
    QWidget* title = toolkit::WidgetOf(*frame->pm.FindControl(L"title"));
    // The first double click maximises and the second, on the same label, has to restore, so the
    // caption acts as a toggle.
    QTest::mouseDClick(title, Qt::LeftButton);
    EXPECT_TRUE(IsZoomed(*frame));
    QTest::mouseDClick(title, Qt::LeftButton);
    EXPECT_FALSE(IsZoomed(*frame));
    DestroyWindow(*frame);

    ChromeWnd* dialog = Open(); // the dialogs' style has no maximise box
    QTest::mouseDClick(toolkit::WidgetOf(*dialog->pm.FindControl(L"title")), Qt::LeftButton);
    EXPECT_FALSE(IsZoomed(*dialog));
}

// The routes by which a close can arrive: a system command message, a close of the Qt window, and
// the key press.
enum class CloseWay { kCommand, kWindowManager, kAltF4 };

class SystemCloseTest : public ChromeTest, public ::testing::WithParamInterface<CloseWay>
{
};

TEST_P(SystemCloseTest, EndsTheMessageLoopWhileTheWindowStillExists)
{
    ChromeWnd* wnd = Open();
    // Kept apart from wnd, which deletes itself with its native window, so that IsWindow can be
    // asked afterwards without touching the object.
    HWND hwnd = *wnd;
    QWidget* w = wnd->Widget();
    const CloseWay way = GetParam();
    // Queued, so that the close happens inside the running loop. Called directly, it would come
    // before the loop starts, and a quit asked for then would not end it.
    QMetaObject::invokeMethod(
        w,
        [way, hwnd, w] {
            if (way == CloseWay::kCommand)
                SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            else if (way == CloseWay::kWindowManager)
                w->close();
            else
                QTest::keyClick(w, Qt::Key_F4, Qt::AltModifier);
        },
        Qt::QueuedConnection);
    // Returning from here is itself part of the test: a close that did not end the loop would
    // leave it hanging.
    CPaintManagerUI::MessageLoop();
    // The close only ends the loop; the window must be neither destroyed nor hidden by it.
    // TearDown destroys it later.
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, SystemCloseTest,
                         ::testing::Values(CloseWay::kCommand, CloseWay::kWindowManager, CloseWay::kAltF4),
                         [](const auto& row) {
                             // Gives the cases readable names in place of gtest's default index.
                             switch (row.param) {
                             case CloseWay::kCommand:
                                 return std::string("close_command");
                             case CloseWay::kWindowManager:
                                 return std::string("window_manager");
                             case CloseWay::kAltF4:
                                 return std::string("alt_f4");
                             }
                             // Reached by no listed value; it gives every path a return.
                             return std::string("unknown");
                         });

} // namespace
