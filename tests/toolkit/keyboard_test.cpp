// The Qt toolkit's keyboard, as the Win32 suite checks it under Wine (win32_keyboard_test.cpp):
// Tab and Shift+Tab through a window's controls in skin order and on into its visible pages, the
// focused button's mark, Enter and the space bar on the focused button, Esc as the cancel button,
// Tab out of a multi-line edit, and the arrow keys in a menu. The focus walks and the modal returns
// are the rows of tests/toolkit/keyboard_rows.h, which the Win32 suite drives too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/keyboard_rows.h"
#include "tests/toolkit/skin_wnd.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

using namespace toolkit_test;

namespace {

// Sends one key to the widget that has the focus, or to the active window when no widget has it,
// then pumps so that what the key set off is handled before the caller looks at the result.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr)
        target = QApplication::activeWindow();
    // A failed ASSERT here leaves only this helper. The calling test goes on with its next line,
    // so the failure then shows there as well.
    ASSERT_NE(target, nullptr) << "nothing has the keyboard";
    QTest::keyClick(target, key, modifiers);
    Pump(std::chrono::milliseconds(1));
}

// The name of the control behind the widget with the focus, or "" when ControlOfWidget gives none.
// A test that compares it with a name therefore fails with a readable message instead of a crash.
std::string FocusedName()
{
    CControlUI* control = toolkit::ControlOfWidget(QApplication::focusWidget());
    return control != nullptr ? Narrow(control->GetName()) : "";
}

// Holds the windows of one test. Open() adds them in order, a frame before its pages and dialogs,
// and the raw pointers it returns stay good until the fixture goes, because the vector moves only
// the unique_ptrs when it grows.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { UseProjectResources(); }
    void TearDown() override
    {
        // Last opened, first destroyed: pages and dialogs go before the frame they were opened on.
        // IsWindow skips those already gone, such as the dialog that the modal test closes itself.
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (IsWindow(**it))
                DestroyWindow(**it);
        Pump(std::chrono::milliseconds(1));
    }

    // A window of skin after "windowinit": a shown, active pop-up at (0, 0), or a child of parent.
    SkinWnd* Open(const wchar_t* skin, int cx, int cy, HWND parent = nullptr, int x = 0, int y = 0)
    {
        // Stored before it is created, so TearDown covers the window even when Open() gives up
        // half way and returns null.
        windows_.push_back(std::make_unique<SkinWnd>(skin));
        SkinWnd* w = windows_.back().get();
        const DWORD style = parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
        if (w->Create(parent, L"keyboard test", style, 0, x, y, cx, cy) == nullptr)
            return nullptr;
        // Any first notification ends the wait. A test that counts clicks is not disturbed by it,
        // since Clicks() and Picks() filter by type.
        if (!PumpUntil([w] { return !w->notifications.empty(); }))
            return nullptr;
        // Qt gives the keyboard focus only within the active window, so a pop-up must be active
        // before a test sets or reads the focus. A child page shares its frame's activation and
        // needs no step of its own.
        if (parent == nullptr) {
            QWidget* widget = WindowWidget(*w);
            widget->activateWindow();
            if (!QTest::qWaitForWindowActive(widget))
                return nullptr;
        }
        return w;
    }

    std::vector<std::unique_ptr<SkinWnd>> windows_;
};

// The senders of the window's clicks, oldest first. Nothing empties the list between two calls, so
// a test that presses several keys has to expect all the clicks so far, not just the latest.
std::vector<std::string> Clicks(const SkinWnd& w)
{
    std::vector<std::string> senders;
    for (const Notification& n : w.notifications)
        if (n.type == "click")
            senders.push_back(n.sender);
    return senders;
}

} // namespace

using keyboard_rows::FocusWalk;
using keyboard_rows::Key;
using keyboard_rows::ModalReturn;

// Turns a key of the shared rows into Qt's key and modifiers. The argument's enum type picks
// between this overload and the one that takes a Qt::Key.
void Press(Key key)
{
    switch (key) {
    case Key::kTab:
        Press(Qt::Key_Tab);
        break;
    case Key::kShiftTab:
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift still held, so that is
        // what a real keyboard would deliver.
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Key::kCtrlTab:
        Press(Qt::Key_Tab, Qt::ControlModifier);
        break;
    }
}

class KeyboardFocusWalkTest : public KeyboardTest, public ::testing::WithParamInterface<FocusWalk>
{
};

TEST_P(KeyboardFocusWalkTest, EachKeyMovesTheFocusAndNothingIsClickedOrTyped)
{
    const FocusWalk& row = GetParam();
    SkinWnd* w = Open(row.skin, row.width, row.height);
    ASSERT_NE(w, nullptr);
    CControlUI* start = w->Find(row.start);
    ASSERT_NE(start, nullptr);
    start->SetFocus();
    ASSERT_EQ(FocusedName(), Narrow(row.start));
    // An empty typed means that nothing is typed: the dialog's row leaves its edit empty, while
    // the chat row types "a" into the message box first.
    if (*row.typed != 0)
        QTest::keyClicks(QApplication::focusWidget(), row.typed);
    for (size_t i = 0; i < row.steps.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "key " << i + 1 << ", " << keyboard_rows::KeyName(row.steps[i].key));
        Press(row.steps[i].key);
        EXPECT_EQ(FocusedName(), row.steps[i].focused);
        // Checked after each key and on the start control, wherever the focus is by then. In the
        // chat row, a Tab or Ctrl+Tab taken as text by the message box would turn "a" into "a" and
        // a Tab character.
        EXPECT_EQ(Narrow(start->GetText()), row.typed) << "no Tab character was typed";
    }
    EXPECT_TRUE(Clicks(*w).empty()) << "moving the focus clicks nothing";
}

INSTANTIATE_TEST_SUITE_P(Walks, KeyboardFocusWalkTest, ::testing::ValuesIn(keyboard_rows::kFocusWalks), ByRowName());

TEST_F(KeyboardTest, EnterAndTheSpaceBarClickTheFocusedButtonAndEscTheCancelButton)
{
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    w->Find(L"btn_cancel")->SetFocus();
    ASSERT_EQ(FocusedName(), "btn_cancel");
    Press(Qt::Key_Return);
    EXPECT_EQ(Clicks(*w), (std::vector<std::string> {"btn_cancel"})) << "Enter: the focused button, not the default";
    Press(Qt::Key_Space);
    EXPECT_EQ(Clicks(*w), (std::vector<std::string> {"btn_cancel", "btn_cancel"}));
    // Moves off the cancel button first, so that the Esc below is pressed on btn_ok and a third
    // btn_cancel click can't come from the focused button.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(FocusedName(), "btn_ok");
    Press(Qt::Key_Escape);
    EXPECT_EQ(Clicks(*w), (std::vector<std::string> {"btn_cancel", "btn_cancel", "btn_cancel"}))
        << "Esc on any control is the cancel button";
}

TEST_F(KeyboardTest, TheFocusedButtonIsDrawnWithAMarkThatGoesWithTheFocus)
{
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    CControlUI* cancel = w->Find(L"btn_cancel");
    QWidget* button = toolkit::WidgetOf(*cancel);
    // The middle of the second pixel row from the top. The mark covers rows 0 and 1 and the border
    // only row 0, so row 1 changes colour with the mark alone.
    const QPoint onBorder(button->width() / 2, 1); // the mark is 2 pixels wide
    const QColor border(0xFF, 0xFF, 0xFF); // unfocused: its background, inside its 1-pixel border
    const QColor mark(0x3A, 0x46, 0x99); // its text colour: the skin gives no focus colour
    auto pixel = [&] { return button->grab().toImage().pixelColor(onBorder); };
    // Allows 24 steps in each channel for blending. The two expected colours are far enough apart
    // that no pixel can pass for both: red differs by 255 - 58 = 197, green by 185 and blue by
    // 102.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
            && std::abs(a.blue() - b.blue()) <= 24;
    };
    w->Find(L"nw_id")->SetFocus();
    Pump(std::chrono::milliseconds(1));
    EXPECT_TRUE(near(pixel(), border)) << pixel().name().toStdString();
    cancel->SetFocus();
    Pump(std::chrono::milliseconds(1));
    EXPECT_TRUE(near(pixel(), mark)) << pixel().name().toStdString();
    Press(Qt::Key_Tab);
    EXPECT_TRUE(near(pixel(), border)) << "the mark goes with the focus";
}

TEST_F(KeyboardTest, TabGoesFromTheWindowIntoItsVisiblePageAndBack)
{
    SkinWnd* frame = Open(L"<Window><VerticalLayout><Button name='f1' height='30'/><Button name='f2' height='30'/>"
                          L"<Control/></VerticalLayout></Window>",
                          400, 300);
    ASSERT_NE(frame, nullptr);
    SkinWnd* page = Open(L"<Window><VerticalLayout><Button name='p1' height='30'/><Button name='p2' height='30'/>"
                         L"</VerticalLayout></Window>",
                         400, 200, *frame, 0, 100);
    ASSERT_NE(page, nullptr);
    SkinWnd* other = Open(L"<Window><VerticalLayout><Button name='h1' height='30'/></VerticalLayout></Window>", 400,
                          200, *frame, 0, 100);
    ASSERT_NE(other, nullptr);
    // Both pages lie at the same place in the frame. With this one hidden, h1 must not turn up in
    // the walk below.
    ShowWindow(*other, SW_HIDE);
    Pump(std::chrono::milliseconds(1));
    frame->Find(L"f2")->SetFocus();
    ASSERT_EQ(FocusedName(), "f2");
    // One full round from f2: into the page, through it, and back to the frame's first button. It
    // ends on f2 again, which is where the two Shift+Tab steps below start.
    for (const char* next : {"p1", "p2", "f1", "f2"}) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(FocusedName(), next);
    }
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(), "f1");
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(), "p2") << "back into the page from the frame's first";

    // The other page shown instead: its controls take the place of the first one's.
    ShowWindow(*page, SW_HIDE);
    // SW_SHOWNA shows the page without activating it, so the focus that the test sets next is not
    // disturbed by the change of page.
    ShowWindow(*other, SW_SHOWNA);
    Pump(std::chrono::milliseconds(1));
    // The focus was last on p2, in the page that is now hidden, so the walk gets a known starting
    // point again.
    frame->Find(L"f2")->SetFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), "h1");
    Press(Qt::Key_Return);
    // A page's click is recorded by the page's own window, not by the frame, so the list asked for
    // is that of other.
    EXPECT_EQ(Clicks(*other), (std::vector<std::string> {"h1"})) << "Enter on a page's focused button";
}

TEST_F(KeyboardTest, AFocusedButtonThatIsDisabledPassesTheFocusOn)
{
    SkinWnd* w = Open(L"<Window><VerticalLayout><Button name='a' height='30'/><Button name='b' height='30'/>"
                      L"<Button name='c' height='30'/></VerticalLayout></Window>",
                      300, 200);
    ASSERT_NE(w, nullptr);
    CControlUI* b = w->Find(L"b");
    b->SetFocus();
    ASSERT_EQ(FocusedName(), "b");
    b->SetEnabled(false); // as a worker disables the connect button it was clicked with
    // Pumps until the focus has moved, as it need not have done so by the time SetEnabled returns.
    // The next button in skin order gets it, here c after b.
    EXPECT_TRUE(PumpUntil([] { return FocusedName() == "c"; })) << FocusedName();
}

namespace {
// Keeps the number that each picked menu item sends in wParam, in the order of picking. Other
// notifications are ignored.
struct MenuItems : INotifyUI
{
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType == DUI_MSGTYPE_ITEMCLICK)
            items.push_back(static_cast<int>(msg.wParam));
    }
    std::vector<int> items;
};
} // namespace

TEST_F(KeyboardTest, TheArrowKeysGoThroughAMenuAndEnterPicksTheItem)
{
    MenuItems receiver;
    CMenuWnd::SetMenuReceiver(&receiver);
    // Not deleted here, because the menu deletes itself when it closes. After the key that picks
    // an item, the test must not touch menu again.
    auto* menu = new CMenuWnd(nullptr);
    menu->Init(nullptr, L"menu_setting.xml", nullptr, POINT {100, 100});
    // A copy of the handle, taken while the menu exists: the wait for its end can then ask
    // IsWindow without going through the deleted object.
    HWND hwnd = menu->GetHWND();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(PumpUntil([hwnd] { return WindowWidget(hwnd) != nullptr && WindowWidget(hwnd)->isVisible(); }));
    QWidget* popup = WindowWidget(hwnd);
    // The first key goes straight to the pop-up instead of through Press(), so it doesn't depend
    // on a menu item having the focus yet. It puts the focus on menu_english.
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_TRUE(menu->GetManager().FindControl(L"menu_english")->IsFocused());
    // Two steps down and one up make one step down in all, so the focus goes from menu_english to
    // menu_chinese, whether or not the second step comes round to the start.
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_Up);
    EXPECT_TRUE(menu->GetManager().FindControl(L"menu_chinese")->IsFocused()) << "round and back";
    Press(Qt::Key_Return);
    EXPECT_TRUE(PumpUntil([hwnd] { return !IsWindow(hwnd); })); // deletes itself
    // The receiver is a local of this test, so the menu class must let go of it before the test
    // returns. This comes after the wait, since the pick has to be delivered first.
    CMenuWnd::SetMenuReceiver(nullptr);
    EXPECT_EQ(receiver.items, (std::vector<int> {1}));
}

class KeyboardModalReturnTest : public KeyboardTest, public ::testing::WithParamInterface<ModalReturn>
{
};

TEST_P(KeyboardModalReturnTest, AModalDialogGivesTheFocusBackToTheControlThatHadItOrTheNextOne)
{
    const ModalReturn& row = GetParam();
    SkinWnd* frame = Open(L"<Window><VerticalLayout><Button name='a' height='30'/><Control/></VerticalLayout>"
                          L"</Window>",
                          400, 300);
    ASSERT_NE(frame, nullptr);
    SkinWnd* page = Open(L"<Window><VerticalLayout><Button name='b' height='30'/><Button name='c' height='30'/>"
                         L"</VerticalLayout></Window>",
                         400, 200, *frame, 0, 100);
    ASSERT_NE(page, nullptr);
    frame->Find(L"a")->SetFocus();
    // Tab takes the focus from the frame into its page, so the dialog, which is opened on the
    // frame, has to give it back to a control in a child window.
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusedName(), "b");
    windows_.push_back(std::make_unique<SkinWnd>(L"input_nwid_dlg.xml"));
    SkinWnd* dialog = windows_.back().get();
    // Created directly because Open() makes a window with a parent a WS_CHILD, while a dialog has
    // to be a pop-up that still belongs to the frame.
    ASSERT_NE(dialog->Create(*frame, L"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 0, 420, 260), nullptr);
    if (row.disabledMeanwhile)
        page->Find(L"b")->SetEnabled(false);
    // Posted before the modal loop starts: the message waits in the queue until ShowModal()
    // handles it and returns. Posted afterwards it would never be reached, as ShowModal() would
    // still be waiting for the dialog to close.
    PostMessage(*dialog, WM_CLOSE, 0, 0);
    dialog->ShowModal();
    EXPECT_TRUE(PumpUntil([&] { return FocusedName() == row.focused; })) << FocusedName();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, KeyboardModalReturnTest, ::testing::ValuesIn(keyboard_rows::kModalReturns),
                         ByRowName());

TEST_F(KeyboardTest, AClickOnAButtonGivesItTheFocus)
{
    SkinWnd* frame = Open(L"<Window><VerticalLayout><Button name='f1' height='30'/><Control/></VerticalLayout>"
                          L"</Window>",
                          400, 300);
    ASSERT_NE(frame, nullptr);
    SkinWnd* page = Open(L"<Window><VerticalLayout><Button name='p1' height='30'/><Button name='p2' height='30'/>"
                         L"</VerticalLayout></Window>",
                         400, 200, *frame, 0, 100);
    ASSERT_NE(page, nullptr);
    // Starts with the focus in the page, so the click has to bring it over to another window, the
    // frame, and not just to a neighbouring button.
    page->Find(L"p2")->SetFocus();
    ASSERT_EQ(FocusedName(), "p2");
    // Without a position, QTest clicks the centre of the widget.
    QTest::mouseClick(toolkit::WidgetOf(*frame->Find(L"f1")), Qt::LeftButton);
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(Clicks(*frame), (std::vector<std::string> {"f1"}));
    EXPECT_EQ(FocusedName(), "f1") << "the clicked button has the focus, as on Win32";
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), "p1") << "and Tab goes on from it";
}

// Mnemonics: Alt and a letter click the control whose text marks it (Qt's own shortcut of the
// window, fed the text with the shared rule's one marker), wherever the focus is; disabled ones do
// not answer, "&&" is a literal "&", a Chinese text answers to its bracketed letter. The same rows
// as the Win32 suite's.
namespace {
// The senders of clicks and menu items' clicks.
std::vector<std::string> Picks(const SkinWnd& w)
{
    // Menu items report "itemclick" where buttons report "click". Taking both lets one expected
    // list serve the rows with buttons and the row with menu elements.
    std::vector<std::string> senders;
    for (const Notification& n : w.notifications)
        if (n.type == "click" || n.type == "itemclick")
            senders.push_back(n.sender);
    return senders;
}

class MnemonicKeyTest : public KeyboardTest, public ::testing::WithParamInterface<keyboard_rows::MnemonicPress>
{
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        // The row "chinese text" gives its button no text but textid 9500, which is this message.
        // It is added here so that it is in place before the test body opens the window.
        multi_language_string_store::Add(keyboard_rows::kMnemonicMessage, keyboard_rows::kMnemonicMessageText);
    }
};
} // namespace

TEST_P(MnemonicKeyTest, AltAndTheLetterClickTheMarkedControl)
{
    const keyboard_rows::MnemonicPress& row = GetParam();
    // The joined string is a temporary that lives until Open() has returned, so the skin's text is
    // valid while the window is created and sends its first notification.
    SkinWnd* w = Open(
        (std::wstring(L"<Window><VerticalLayout>") + row.controls + L"<Control/></VerticalLayout></Window>").c_str(),
        300, 240);
    ASSERT_NE(w, nullptr);
    w->Find(row.focus)->SetFocus();
    Pump(std::chrono::milliseconds(1));
    ASSERT_EQ(FocusedName(), Narrow(CDuiString(row.focus)));
    // Qt's codes for the letter keys equal the capital letters' character codes, for example 'B'
    // and Qt::Key_B are both 0x42. The cast therefore holds only for 'A' to 'Z', as the rows
    // promise.
    Press(static_cast<Qt::Key>(row.letter), Qt::AltModifier);
    // A row that expects no click has nothing to wait for, so it lets the whole time pass in which
    // a wrong click could arrive. The other rows stop at the first pick, and a wait that runs out
    // shows in the comparison below.
    if (row.clicks.empty())
        Pump(std::chrono::milliseconds(300)); // Qt clicks 100 ms after the key
    else
        PumpUntil([&] { return !Picks(*w).empty(); }, std::chrono::milliseconds(2000));
    EXPECT_EQ(Picks(*w), row.clicks);
    // The name is the text without its marker: "&Back" is read as "Back", "中文(&C)" as "中文", and
    // "Tom && Jerry" keeps one "&".
    EXPECT_EQ(toolkit::WidgetOf(*w->Find(row.named))->accessibleName().toStdString(), row.accessibleName);
    EXPECT_EQ(FocusedName(), Narrow(CDuiString(row.focus))) << "the focus stays where it was";
    // Only the row "from an edit" has a control named e. For the others Find gives null and there
    // is nothing to check.
    if (auto* edit = w->Find<CEditUI>(L"e")) {
        EXPECT_EQ(Narrow(edit->GetText()), "") << "the letter is not typed into the edit";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MnemonicKeyTest, ::testing::ValuesIn(keyboard_rows::kMnemonicPresses), ByRowName());

TEST_F(KeyboardTest, AltAndALetterReachTheVisiblePageButNotAHiddenOne)
{
    SkinWnd* frame = Open(L"<Window><VerticalLayout><Button name='f' text='&amp;Frame' height='30'/><Control/>"
                          L"</VerticalLayout></Window>",
                          400, 300);
    ASSERT_NE(frame, nullptr);
    SkinWnd* page = Open(L"<Window><VerticalLayout><Button name='p' text='&amp;Page' height='30'/></VerticalLayout>"
                         L"</Window>",
                         400, 200, *frame, 0, 100);
    ASSERT_NE(page, nullptr);
    SkinWnd* hidden = Open(L"<Window><VerticalLayout><Button name='h' text='&amp;Hidden' height='30'/>"
                           L"</VerticalLayout></Window>",
                           400, 200, *frame, 0, 100);
    ASSERT_NE(hidden, nullptr);
    ShowWindow(*hidden, SW_HIDE);
    frame->Find(L"f")->SetFocus();
    Pump(std::chrono::milliseconds(1));
    // The key is sent while the frame's own button has the focus, so the letter has to be found in
    // a child window.
    Press(Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(PumpUntil([&] { return !Clicks(*page).empty(); }, std::chrono::milliseconds(2000)));
    Press(Qt::Key_H, Qt::AltModifier);
    Pump(std::chrono::milliseconds(300));
    // Still exactly one click after both keys: Alt+H must not have clicked the visible page's
    // button a second time either.
    EXPECT_EQ(Clicks(*page), (std::vector<std::string> {"p"}));
    EXPECT_TRUE(Clicks(*hidden).empty()) << "a hidden page's button answered";
}

TEST_F(KeyboardTest, AltAndALetterPickTheLanguageMenusItem)
{
    MenuItems receiver;
    CMenuWnd::SetMenuReceiver(&receiver);
    auto* menu = new CMenuWnd(nullptr);
    menu->Init(nullptr, L"menu_setting.xml", nullptr, POINT {100, 100});
    HWND hwnd = menu->GetHWND();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(PumpUntil([hwnd] { return WindowWidget(hwnd) != nullptr && WindowWidget(hwnd)->isVisible(); }));
    QTest::keyClick(WindowWidget(hwnd), Qt::Key_Down);
    ASSERT_TRUE(menu->GetManager().FindControl(L"menu_english")->IsFocused());
    // The focus is on the English item, so the number received shows that the letter chose the
    // item, not the focus.
    Press(Qt::Key_C, Qt::AltModifier); // 中文(&C)
    EXPECT_TRUE(PumpUntil([hwnd] { return !IsWindow(hwnd); })); // deletes itself
    CMenuWnd::SetMenuReceiver(nullptr);
    EXPECT_EQ(receiver.items, (std::vector<int> {1}));
}

TEST_F(KeyboardTest, TheKeysLetterIsDrawnUnderlined)
{
    SkinWnd* w
        = Open(L"<Window><VerticalLayout><Button name='marked' text='&amp;Apply' width='120' height='32'/>"
               L"<Button name='plain' text='Apply' width='120' height='32'/><Control/></VerticalLayout></Window>",
               300, 200);
    ASSERT_NE(w, nullptr);
    // Both without the focus mark.
    toolkit::WidgetOf(*w->Find(L"plain"))->clearFocus();
    // The focus mark would change the border pixels of whichever button had it, and the comparison
    // below would then fail for a reason that has nothing to do with the text.
    toolkit::WidgetOf(*w->Find(L"marked"))->clearFocus();
    Pump(std::chrono::milliseconds(1));
    const QImage marked = toolkit::WidgetOf(*w->Find(L"marked"))->grab().toImage();
    const QImage plain = toolkit::WidgetOf(*w->Find(L"plain"))->grab().toImage();
    // Images of different sizes compare as unequal, which would let the last check pass without an
    // underline, so equal sizes are required first.
    ASSERT_EQ(marked.size(), plain.size());
    // The same letters in the same places (no "&" drawn), and a line below them.
    const int half = marked.height() / 2;
    // The underline lies below the letters, in the lower half, so the upper halves must match
    // pixel for pixel: rows 0 to 15 of a 32-pixel image. A drawn "&" would push the letters aside
    // and break this.
    EXPECT_EQ(marked.copy(0, 0, marked.width(), half), plain.copy(0, 0, plain.width(), half))
        << "the marked text is not drawn as the plain one";
    // With equal upper halves, a difference between the whole images can only lie in the lower
    // half, where the line is.
    EXPECT_NE(marked, plain) << "the marked letter is not underlined";
}
