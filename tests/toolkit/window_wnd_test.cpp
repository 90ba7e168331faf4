// Windows and their messages: creation, destruction order, modal shows, posting across threads,
// timers, finding windows, and the quit message ending every loop (signals included).

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/toolkit_test_env.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"

using namespace toolkit_test;

namespace {

// Creates real CWindowWnd windows and checks which messages reach them, in what order and with
// what values. The windows of a test share the fixture's one log, so an entry's position in it
// gives its order across windows, and IndexOf turns entries into positions that can be compared. A
// test steps into the handling through the onMessage hook. Posted messages wait until the test
// pumps or enters a loop, so a message that has to end a blocking loop is posted before that loop
// starts.
struct Event
{
    // The window's name, or the name with ":final" appended for the entry written by
    // OnFinalMessage.
    std::string window;
    // 0 in a ":final" entry, so IndexOf(name + ":final", 0) finds it.
    UINT msg;
    WPARAM wParam;
    bool windowAlive; // IsWindow at the time
};

class RecordingWnd : public CWindowWnd
{
public:
    // The log is kept by reference and the class name as a bare pointer, so both must outlive the
    // window.
    RecordingWnd(std::string name, std::vector<Event>& log, const wchar_t* className = L"UITestWnd")
        : name_(std::move(name))
        , log_(log)
        , className_(className)
    {
    }

    LPCTSTR GetWindowClassName() const override { return className_; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        // Logging comes before the hook, so a message the hook swallows is still recorded.
        // WM_TIMER and WM_SYSCOMMAND lie below WM_USER and are not logged, though the hook still
        // sees them.
        if (uMsg == WM_CREATE || uMsg == WM_DESTROY || uMsg == WM_NCDESTROY || uMsg == WM_CLOSE || uMsg >= WM_USER)
            log_.push_back({name_, uMsg, wParam, IsWindow(m_hWnd) != FALSE});
        // A hook that returns true ends the handling with its result. With false the result is
        // dropped and the base class handles the message.
        if (onMessage) {
            LRESULT result = 0;
            if (onMessage(uMsg, wParam, lParam, result))
                return result;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    // Works with the handle passed in, because m_hWnd may already be null here, which is what
    // finalHandleWasCleared records.
    void OnFinalMessage(HWND hWnd) override
    {
        log_.push_back({name_ + ":final", 0, 0, IsWindow(hWnd) != FALSE});
        finalHandleWasCleared = m_hWnd == nullptr;
    }

    // May stay empty. Locals captured by reference must live as long as messages can arrive.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;
    bool finalHandleWasCleared = false;

private:
    std::string name_;
    std::vector<Event>& log_;
    const wchar_t* className_;
};

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureToolkit(); }

    // Gives the first match, or -1 when there is none. As -1 is below every real index, an order
    // check on its own doesn't show that the left entry exists, so assert its presence first.
    int IndexOf(const std::string& window, UINT msg) const
    {
        for (size_t i = 0; i < log_.size(); ++i)
            if (log_[i].window == window && log_[i].msg == msg)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<Event> log_;
};

TEST_F(WindowTest, CreationSendsCreateAndAVisibleStyleShowsTheWindow)
{
    RecordingWnd wnd("w", log_);
    HWND hwnd = wnd.Create(nullptr, L"title", WS_POPUP | WS_VISIBLE, 0, 10, 20, 300, 200);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.front().msg, WM_CREATE);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    RECT rc;
    ASSERT_TRUE(GetClientRect(hwnd, &rc));
    // A popup style without a border has no frame, so the client area is the full 300 by 200 asked
    // for.
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(rc.bottom, 200);
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, CreateFailsWhenCreateReturnsMinusOne)
{
    RecordingWnd wnd("w", log_);
    wnd.onMessage = [](UINT msg, WPARAM, LPARAM, LRESULT& r) {
        // Set for every message but used for WM_CREATE alone, since the hook returns true only
        // there.
        r = -1;
        return msg == WM_CREATE;
    };
    EXPECT_EQ(wnd.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
    // The window existed for a moment before WM_CREATE refused it, so it still gets its final
    // message.
    EXPECT_NE(IndexOf("w:final", 0), -1);
}

TEST_F(WindowTest, DestroyingAParentDestroysChildrenWithFinalMessagesChildrenFirst)
{
    RecordingWnd parent("parent", log_), child1("child1", log_), grandchild("grandchild", log_), child2("child2", log_);
    HWND p = parent.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 400, 300);
    ASSERT_NE(child1.Create(p, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 100), nullptr);
    // child1 is passed as the parent by its conversion to a window handle, which makes a tree
    // three levels deep.
    ASSERT_NE(grandchild.Create(child1, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 50), nullptr);
    ASSERT_NE(child2.Create(p, L"", WS_CHILD, 100, 0, 0, 100, 100), nullptr);
    EXPECT_EQ(GetParent(grandchild), child1.GetHWND());
    // Drops the creation entries, leaving only what the destruction logs.
    log_.clear();

    DestroyWindow(p);

    for (const char* name : {"parent", "child1", "grandchild", "child2"}) {
        SCOPED_TRACE(name);
        const std::string n = name;
        ASSERT_NE(IndexOf(n, WM_DESTROY), -1);
        ASSERT_NE(IndexOf(n + ":final", 0), -1);
        // Every window still exists while it handles WM_DESTROY and is gone for its final message.
        EXPECT_TRUE(log_[static_cast<size_t>(IndexOf(n, WM_DESTROY))].windowAlive);
        EXPECT_FALSE(log_[static_cast<size_t>(IndexOf(n + ":final", 0))].windowAlive);
        // All WM_DESTROY messages come before any final message.
        EXPECT_LT(IndexOf(n, WM_DESTROY), IndexOf("grandchild:final", 0));
        // Children finish before their parents, so the first final message belongs to one of the
        // two leaves, grandchild or child2. Coming before both means coming before all four.
        EXPECT_LT(IndexOf(n, WM_DESTROY), IndexOf("child2:final", 0));
    }
    // WM_DESTROY travels from the parent down, while the final messages below come from the leaves
    // up.
    EXPECT_LT(IndexOf("parent", WM_DESTROY), IndexOf("child1", WM_DESTROY));
    EXPECT_LT(IndexOf("child1", WM_DESTROY), IndexOf("grandchild", WM_DESTROY));
    EXPECT_LT(IndexOf("grandchild:final", 0), IndexOf("child1:final", 0));
    EXPECT_LT(IndexOf("child1:final", 0), IndexOf("parent:final", 0));
    EXPECT_LT(IndexOf("child2:final", 0), IndexOf("parent:final", 0));
    EXPECT_TRUE(parent.finalHandleWasCleared);
    EXPECT_EQ(parent.GetHWND(), nullptr);
}

TEST_F(WindowTest, ShowModalDisablesTheOwnerAndReturnsTheCloseCode)
{
    RecordingWnd owner("owner", log_), dialog("dialog", log_);
    HWND o = owner.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300);
    ASSERT_NE(dialog.Create(o, L"", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
    EXPECT_EQ(GetWindowOwner(dialog), o);
    // Starts as TRUE so that the check fails if the hook never runs.
    BOOL ownerEnabledDuringModal = TRUE;
    dialog.onMessage = [&](UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_USER + 1) {
            ownerEnabledDuringModal = IsWindowEnabled(o);
            dialog.Close(6);
        }
        return false;
    };
    // Must be posted before ShowModal, which blocks until its own loop handles this message and
    // closes the dialog with 6.
    dialog.PostMessage(WM_USER + 1);
    EXPECT_EQ(dialog.ShowModal(), 6u);
    EXPECT_FALSE(ownerEnabledDuringModal);
    EXPECT_TRUE(IsWindowEnabled(o));
    EXPECT_NE(IndexOf("dialog:final", 0), -1);
    DestroyWindow(o);
}

TEST_F(WindowTest, DestroyingAnOwnerDestroysTheWindowsItOwnsFirst)
{
    RecordingWnd owner("owner", log_), owned("owned", log_);
    HWND o = owner.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 400, 300);
    ASSERT_NE(owned.Create(o, L"", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
    DestroyWindow(o);
    // An owned popup is completely gone before its owner hears WM_DESTROY. A child window differs:
    // its final message comes after the parent's WM_DESTROY.
    EXPECT_LT(IndexOf("owned:final", 0), IndexOf("owner", WM_DESTROY));
}

TEST_F(WindowTest, QuitEndsANestedModalLoopAndTheMessageLoopAroundIt)
{
    RecordingWnd frame("frame", log_), dialog("dialog", log_);
    HWND f = frame.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300);
    // 99 is a value the quit doesn't produce, so the 0 checked later must have come from
    // ShowModal.
    UINT modalResult = 99;
    frame.onMessage = [&](UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_USER + 1) {
            dialog.Create(f, L"", WS_POPUP, 0, 0, 0, 200, 100);
            dialog.PostMessage(WM_USER + 2);
            // Runs inside the handler that the outer MessageLoop is dispatching, so the quit has
            // to end this loop and then the outer one. If it ended only this one, the test would
            // hang.
            modalResult = dialog.ShowModal();
        }
        return false;
    };
    dialog.onMessage = [&](UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_USER + 2)
            PostQuitMessage(0);
        return false;
    };
    frame.PostMessage(WM_USER + 1);
    CPaintManagerUI::MessageLoop();
    EXPECT_EQ(modalResult, 0u);
    // The quit message leaves the windows as they are; the program's shutdown destroys them.
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(IsWindow(f));
    DestroyWindow(f);
    // The frame owns the dialog, so destroying the frame takes the dialog along.
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(WindowTest, ClosePostedBeforeQuitIsHandledFirst)
{
    RecordingWnd frame("frame", log_);
    HWND f = frame.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300);
    frame.Close(1);
    // The quit message is delivered only after the messages already posted, so the WM_CLOSE with
    // code 1 is still handled before the loop ends.
    PostQuitMessage(0);
    CPaintManagerUI::MessageLoop();
    EXPECT_FALSE(IsWindow(f));
    ASSERT_NE(IndexOf("frame", WM_CLOSE), -1);
    EXPECT_EQ(log_[static_cast<size_t>(IndexOf("frame", WM_CLOSE))].wParam, 1u);
}

TEST_F(WindowTest, MessagesPostedFromAnotherThreadReachHandleMessageOnTheUiThread)
{
    RecordingWnd wnd("w", log_);
    HWND hwnd = wnd.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 100);
    const std::thread::id uiThread = std::this_thread::get_id();
    // Needs no lock, because the hook fills it on the UI thread, where it is also read.
    std::vector<WPARAM> received;
    bool allOnUiThread = true;
    wnd.onMessage = [&](UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg == WM_USER + 7) {
            received.push_back(wParam);
            allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
        }
        return false;
    };
    std::atomic<bool> allPosted {true};
    std::thread poster([&] {
        for (WPARAM i = 0; i < 100; ++i)
            allPosted = allPosted && PostMessage(hwnd, WM_USER + 7, i, 0) != FALSE;
        // SendMessage off the UI thread must not wait for it.
        SendMessage(hwnd, WM_USER + 7, 100, 0);
    });
    // This thread doesn't pump while it joins, so a SendMessage that waited for it would deadlock
    // here.
    poster.join();
    EXPECT_TRUE(allPosted);
    // 100 posted messages, numbered 0 to 99, plus the sent one with number 100.
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 101; }));
    EXPECT_TRUE(allOnUiThread);
    for (WPARAM i = 0; i < 101; ++i)
        EXPECT_EQ(received[i], i); // in posting order
    DestroyWindow(hwnd);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 7, 0, 0));
}

TEST_F(WindowTest, ATimerTicksWithItsNumberUntilKilled)
{
    RecordingWnd wnd("w", log_);
    HWND hwnd = wnd.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 100);
    std::map<WPARAM, int> ticks;
    wnd.onMessage = [&](UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg == WM_TIMER)
            ++ticks[wParam];
        return false;
    };
    EXPECT_EQ(SetTimer(hwnd, 7, 10, nullptr), 7u);
    EXPECT_EQ(SetTimer(hwnd, 8, 10, nullptr), 8u);
    ASSERT_TRUE(PumpUntil([&] { return ticks[7] >= 3 && ticks[8] >= 3; }));
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7)) << "killed already";
    const int seven = ticks[7];
    // Timer 8 serves as the clock: if seven is 3, pumping goes on until timer 8 has 8 ticks, which
    // gives a timer 7 that was still alive time to show itself.
    ASSERT_TRUE(PumpUntil([&] { return ticks[8] >= seven + 5; }));
    EXPECT_EQ(ticks[7], seven) << "a killed timer ticks no more";
    // Setting a running timer again restarts it rather than adding a second one.
    EXPECT_EQ(SetTimer(hwnd, 8, 1000, nullptr), 8u);
    const int eight = ticks[8];
    // 200 ms is far less than the new period of 1000 ms but many periods of the old 10 ms, so a
    // leftover timer would be noticed.
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(ticks[8], eight);
    DestroyWindow(hwnd);
    EXPECT_EQ(SetTimer(hwnd, 9, 10, nullptr), 0u) << "no window";
    EXPECT_FALSE(KillTimer(hwnd, 8));
}

TEST_F(WindowTest, FindWindowByClassName)
{
    RecordingWnd a("a", log_, L"UIFindA"), b("b", log_, L"UIFindB");
    HWND ha = a.Create(nullptr, L"first", WS_POPUP, 0, 0, 0, 100, 100);
    HWND hb = b.Create(nullptr, L"second", WS_POPUP, 0, 0, 0, 100, 100);
    // A null title matches any title. When a title is given, class and title must both fit the
    // same window.
    EXPECT_EQ(FindWindow(L"UIFindB", nullptr), hb);
    EXPECT_EQ(FindWindow(L"UIFindA", L"first"), ha);
    EXPECT_EQ(FindWindow(L"UIFindA", L"second"), nullptr);
    DestroyWindow(hb);
    EXPECT_EQ(FindWindow(L"UIFindB", nullptr), nullptr);
    DestroyWindow(ha);
}

TEST_F(WindowTest, DefaultHandlingOfTheSystemCloseCommandDestroysTheWindow)
{
    RecordingWnd wnd("w", log_);
    HWND hwnd = wnd.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
    // No hook is set, so the base class alone turns the command into WM_CLOSE, with code 0, and
    // destroys the window.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    ASSERT_NE(IndexOf("w", WM_CLOSE), -1);
    EXPECT_EQ(log_[static_cast<size_t>(IndexOf("w", WM_CLOSE))].wParam, 0u);
}

class QuitSignalTest : public WindowTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(QuitSignalTest, SignalEndsTheMessageLoopLikeTheQuitMessage)
{
    // Has to come before the signal is raised, since the default action of these signals would end
    // the test process.
    CPaintManagerUI::SetInstance(nullptr); // installs the signal handling
    RecordingWnd wnd("w", log_);
    HWND hwnd = wnd.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
    const int sig = GetParam();
    wnd.onMessage = [sig](UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_USER + 3)
            std::raise(sig);
        return false;
    };
    wnd.PostMessage(WM_USER + 3);
    CPaintManagerUI::MessageLoop();
    EXPECT_TRUE(IsWindow(hwnd)); // the loop ended; the windows are the shutdown's to destroy
    DestroyWindow(hwnd);
}

// Any value other than SIGTERM and SIGINT is named SIGHUP, so a further signal needs its own
// branch here to keep the test names unique.
INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& row) {
    return std::string(row.param == SIGTERM ? "SIGTERM" : row.param == SIGINT ? "SIGINT" : "SIGHUP");
});

} // namespace
