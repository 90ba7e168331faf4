// The Win32 toolkit's keyboard (under Wine): Tab and Shift+Tab through a window's controls in skin
// order and on into its visible pages, the focused button's mark, Enter and the space bar on the
// focused button, Esc as the cancel button, Tab out of a multi-line edit, and the arrow keys in a
// menu. Keys are sent as the message loop hands them to the focused window (WM_KEYDOWN, the
// WM_CHAR that TranslateMessage makes of it, WM_KEYUP), with Shift and Ctrl in the keyboard state.
// The focus walks and the modal returns are the rows of tests/toolkit/keyboard_rows.h, which the Qt
// suite drives too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "tests/support/windows/win32_test_window.h"
#include "tests/toolkit/keyboard_rows.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/menu_wnd.h"

using namespace win32_test;

namespace {

void SetModifier(int key, bool down)
{
    BYTE keys[256] {};
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// One key press and release at the focused window, with the modifiers held meanwhile.
void Press(UINT key, bool shift = false, bool control = false)
{
    SetModifier(VK_SHIFT, shift);
    SetModifier(VK_CONTROL, control);
    HWND focus = GetFocus();
    SendMessageW(focus, WM_KEYDOWN, key, 1);
    wchar_t ch = 0;
    if (key == VK_TAB)
        ch = L'\t';
    else if (key == VK_SPACE)
        ch = L' ';
    else if (key == VK_RETURN)
        ch = L'\r';
    if (ch != 0 && IsWindow(focus))
        SendMessageW(focus, WM_CHAR, ch, 1);
    if (HWND now = GetFocus(); now != nullptr)
        SendMessageW(now, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    SetModifier(VK_SHIFT, false);
    SetModifier(VK_CONTROL, false);
    Pump(std::chrono::milliseconds(1));
}

// The control with the focus among those of the given windows, by name; "" when none of them.
std::wstring FocusedName(const std::vector<SkinWnd*>& windows)
{
    for (SkinWnd* w : windows) {
        std::vector<CControlUI*> todo {w->pm.GetRoot()};
        while (!todo.empty()) {
            CControlUI* c = todo.back();
            todo.pop_back();
            if (c == nullptr)
                continue;
            if (c->IsFocused())
                return c->GetName().Str();
            if (auto* container = dynamic_cast<CContainerUI*>(c))
                for (int i = 0; i < container->GetCount(); ++i)
                    todo.push_back(container->GetItemAt(i));
        }
    }
    return L"";
}

COLORREF PixelAt(HWND hwnd, int x, int y)
{
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(hwnd);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return colour;
}

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance
        && std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class Win32KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { UseProjectResources(); }
    void TearDown() override
    {
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if ((*it)->GetHWND() != nullptr)
                CWindowWnd::DestroyAtOnce(**it);
        Pump(std::chrono::milliseconds(1));
    }

    // A window of skin after "windowinit": a shown pop-up at (0, 0), or a child of parent.
    template <typename Wnd = SkinWnd>
    Wnd* Open(const wchar_t* skin, int cx, int cy, HWND parent = nullptr, int x = 0, int y = 0)
    {
        windows_.push_back(std::make_unique<Wnd>(skin));
        auto* w = static_cast<Wnd*>(windows_.back().get());
        const DWORD style = parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
        if (w->Create(parent, L"win32 keyboard test", style, 0, x, y, cx, cy) == nullptr)
            return nullptr;
        if (!PumpUntil([w] { return !w->Of(DUI_MSGTYPE_WINDOWINIT).empty(); }))
            return nullptr;
        return w;
    }

    std::vector<std::unique_ptr<SkinWnd>> windows_;
};

std::vector<std::wstring> Clicks(const SkinWnd& w)
{
    std::vector<std::wstring> senders;
    for (const Notification& n : w.Of(DUI_MSGTYPE_CLICK))
        senders.push_back(n.sender);
    return senders;
}

} // namespace

using keyboard_rows::FocusWalk;
using keyboard_rows::Key;
using keyboard_rows::ModalReturn;

std::wstring Wide(const char* text)
{
    return {text, text + std::char_traits<char>::length(text)};
}

void Press(Key key)
{
    Press(VK_TAB, key == Key::kShiftTab, key == Key::kCtrlTab);
}

class Win32KeyboardFocusWalkTest : public Win32KeyboardTest, public ::testing::WithParamInterface<FocusWalk>
{
};

TEST_P(Win32KeyboardFocusWalkTest, EachKeyMovesTheFocusAndNothingIsClickedOrTyped)
{
    const FocusWalk& row = GetParam();
    SkinWnd* w = Open(row.skin, row.width, row.height);
    ASSERT_NE(w, nullptr);
    CControlUI* start = w->pm.FindControl(row.start);
    ASSERT_NE(start, nullptr);
    start->SetFocus();
    ASSERT_EQ(FocusedName({w}), row.start);
    for (const char* c = row.typed; *c != 0; ++c)
        SendMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(*c), 1);
    for (size_t i = 0; i < row.steps.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "key " << i + 1 << ", " << keyboard_rows::KeyName(row.steps[i].key));
        Press(row.steps[i].key);
        EXPECT_EQ(FocusedName({w}), Wide(row.steps[i].focused));
        EXPECT_EQ(start->GetText().Str(), Wide(row.typed)) << "no Tab character was typed";
    }
    EXPECT_TRUE(Clicks(*w).empty()) << "moving the focus clicks nothing";
}

INSTANTIATE_TEST_SUITE_P(Walks, Win32KeyboardFocusWalkTest, ::testing::ValuesIn(keyboard_rows::kFocusWalks),
                         ByRowName());

TEST_F(Win32KeyboardTest, TheDialogOpensInItsEntry)
{
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    SetFocus(*w);
    EXPECT_EQ(FocusedName({w}), L"nw_id");
}

TEST_F(Win32KeyboardTest, EnterAndTheSpaceBarClickTheFocusedButtonAndEscTheCancelButton)
{
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    SetFocus(*w);
    Press(VK_TAB);
    Press(VK_TAB);
    ASSERT_EQ(FocusedName({w}), L"btn_cancel");
    Press(VK_RETURN);
    EXPECT_EQ(Clicks(*w), (std::vector<std::wstring> {L"btn_cancel"})) << "Enter: the focused button, not the default";

    SendMessageW(GetFocus(), WM_KEYDOWN, VK_SPACE, 1);
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_SPACE, 0x40000001); // held: the key repeats
    EXPECT_EQ(Clicks(*w).size(), 1u) << "the space bar clicks when it is let go";
    SendMessageW(GetFocus(), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u));
    EXPECT_EQ(Clicks(*w), (std::vector<std::wstring> {L"btn_cancel", L"btn_cancel"}));

    Press(VK_TAB, true);
    ASSERT_EQ(FocusedName({w}), L"btn_ok");
    Press(VK_ESCAPE);
    EXPECT_EQ(Clicks(*w), (std::vector<std::wstring> {L"btn_cancel", L"btn_cancel", L"btn_cancel"}))
        << "Esc on any control is the cancel button";
}

TEST_F(Win32KeyboardTest, TheFocusedButtonIsDrawnWithAMarkThatGoesWithTheFocus)
{
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    SetFocus(*w);
    CControlUI* cancel = w->pm.FindControl(L"btn_cancel");
    ASSERT_NE(cancel, nullptr);
    const RECT r = cancel->GetPos();
    const int x = (r.left + r.right) / 2;
    const int y = r.top + 1; // on the border, 2 pixels wide when focused
    const COLORREF border = RGB(0x6E, 0x7B, 0xCA); // its bordercolor
    const COLORREF mark = RGB(0x3A, 0x46, 0x99); // its text colour: the skin gives no focus colour
    EXPECT_TRUE(Near(PixelAt(*w, x, y), border, 24)) << std::hex << PixelAt(*w, x, y);
    Press(VK_TAB);
    Press(VK_TAB);
    ASSERT_EQ(FocusedName({w}), L"btn_cancel");
    EXPECT_TRUE(Near(PixelAt(*w, x, y), mark, 24)) << std::hex << PixelAt(*w, x, y);
    Press(VK_TAB);
    EXPECT_TRUE(Near(PixelAt(*w, x, y), border, 24)) << "the mark goes with the focus";
}

TEST_F(Win32KeyboardTest, TabGoesFromTheWindowIntoItsVisiblePageAndBack)
{
    SkinWnd* frame = Open(L"<Window><VerticalLayout><Button name='f1' height='30'/><Button name='f2' height='30'/>"
                          L"<Control/></VerticalLayout></Window>",
                          400, 300);
    ASSERT_NE(frame, nullptr);
    SkinWnd* page = Open(L"<Window><VerticalLayout><Button name='p1' height='30'/><Button name='p2' height='30'/>"
                         L"</VerticalLayout></Window>",
                         400, 200, *frame, 0, 100);
    ASSERT_NE(page, nullptr);
    SkinWnd* hidden = Open(L"<Window><VerticalLayout><Button name='h1' height='30'/></VerticalLayout></Window>", 400,
                           200, *frame, 0, 100);
    ASSERT_NE(hidden, nullptr);
    ShowWindow(*hidden, SW_HIDE);
    frame->pm.FindControl(L"f2")->SetFocus();
    ASSERT_EQ(FocusedName({frame, page, hidden}), L"f2");
    const std::vector<std::wstring> forward = {L"p1", L"p2", L"f1", L"f2"};
    for (const std::wstring& next : forward) {
        Press(VK_TAB);
        EXPECT_EQ(FocusedName({frame, page, hidden}), next);
    }
    Press(VK_TAB, true);
    EXPECT_EQ(FocusedName({frame, page, hidden}), L"f1");
    Press(VK_TAB, true);
    EXPECT_EQ(FocusedName({frame, page, hidden}), L"p2") << "back into the page from the frame's first";

    // The other page shown instead: its controls take the place of the first one's.
    ShowWindow(*page, SW_HIDE);
    ShowWindow(*hidden, SW_SHOWNA);
    frame->pm.FindControl(L"f2")->SetFocus();
    Press(VK_TAB);
    EXPECT_EQ(FocusedName({frame, page, hidden}), L"h1");
    Press(VK_RETURN);
    EXPECT_EQ(Clicks(*hidden), (std::vector<std::wstring> {L"h1"})) << "Enter on a page's focused button";
}

TEST_F(Win32KeyboardTest, AFocusedButtonThatIsDisabledPassesTheFocusOn)
{
    SkinWnd* w = Open(L"<Window><VerticalLayout><Button name='a' height='30'/><Button name='b' height='30'/>"
                      L"<Button name='c' height='30'/></VerticalLayout></Window>",
                      300, 200);
    ASSERT_NE(w, nullptr);
    CControlUI* b = w->pm.FindControl(L"b");
    b->SetFocus();
    ASSERT_EQ(FocusedName({w}), L"b");
    b->SetEnabled(false); // as a worker disables the connect button it was clicked with
    EXPECT_TRUE(PumpUntil([w] { return FocusedName({w}) == L"c"; })) << FocusedName({w});
}

namespace {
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

TEST_F(Win32KeyboardTest, TheArrowKeysGoThroughAMenuAndEnterPicksTheItem)
{
    MenuItems receiver;
    CMenuWnd::SetMenuReceiver(&receiver);
    auto* menu = new CMenuWnd(nullptr);
    menu->Init(nullptr, L"menu_setting.xml", nullptr, POINT {100, 100});
    HWND hwnd = menu->GetHWND();
    ASSERT_NE(hwnd, nullptr);
    Pump();
    SetFocus(hwnd);
    SendMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_TRUE(menu->GetManager().FindControl(L"menu_english")->IsFocused());
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_UP, 1);
    EXPECT_TRUE(menu->GetManager().FindControl(L"menu_chinese")->IsFocused()) << "round and back";
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_TRUE(PumpUntil([hwnd] { return !IsWindow(hwnd); })); // deletes itself
    CMenuWnd::SetMenuReceiver(nullptr);
    EXPECT_EQ(receiver.items, (std::vector<int> {1}));
}

class Win32KeyboardModalReturnTest : public Win32KeyboardTest, public ::testing::WithParamInterface<ModalReturn>
{
};

TEST_P(Win32KeyboardModalReturnTest, AModalDialogGivesTheFocusBackToTheControlThatHadItOrTheNextOne)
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
    // Tab from the frame's button into the page: the frame's button lets go too.
    frame->pm.FindControl(L"a")->SetFocus();
    Press(VK_TAB);
    ASSERT_EQ(FocusedName({frame, page}), L"b");
    // The dialog takes the focus as it is created (a visible pop-up), before its modal show.
    windows_.push_back(std::make_unique<SkinWnd>(L"input_nwid_dlg.xml"));
    SkinWnd* dialog = windows_.back().get();
    ASSERT_NE(dialog->Create(*frame, L"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 0, 420, 260), nullptr);
    SetFocus(*dialog);
    if (row.disabledMeanwhile)
        page->pm.FindControl(L"b")->SetEnabled(false);
    PostMessageW(*dialog, WM_CLOSE, 0, 0);
    dialog->ShowModal();
    EXPECT_EQ(FocusedName({frame, page}), Wide(row.focused));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Win32KeyboardModalReturnTest, ::testing::ValuesIn(keyboard_rows::kModalReturns),
                         ByRowName());

TEST_F(Win32KeyboardTest, AClickOnAButtonGivesItTheFocusAndAClickBesideTakesTheMarkAway)
{
    SkinWnd* frame = Open(L"<Window><VerticalLayout><Button name='f1' height='30'/><Control/></VerticalLayout>"
                          L"</Window>",
                          400, 300);
    ASSERT_NE(frame, nullptr);
    SkinWnd* page = Open(L"<Window><VerticalLayout><Button name='p1' height='30'/><Button name='p2' height='30'/>"
                         L"</VerticalLayout></Window>",
                         400, 200, *frame, 0, 100);
    ASSERT_NE(page, nullptr);
    page->pm.FindControl(L"p2")->SetFocus();
    ASSERT_EQ(FocusedName({frame, page}), L"p2");
    ClickControl(*frame, frame->pm.FindControl(L"f1"));
    EXPECT_EQ(Clicks(*frame), (std::vector<std::wstring> {L"f1"}));
    EXPECT_EQ(FocusedName({frame, page}), L"f1") << "the clicked button has the focus, as on Qt";
    Press(VK_TAB);
    EXPECT_EQ(FocusedName({frame, page}), L"p1") << "and Tab goes on from it";
    // A click beside the controls: no mark, and the page's button does not take the focus back.
    const LPARAM beside = MAKELPARAM(200, 80);
    SendMessageW(*frame, WM_LBUTTONDOWN, MK_LBUTTON, beside);
    SendMessageW(*frame, WM_LBUTTONUP, 0, beside);
    EXPECT_EQ(FocusedName({frame, page}), L"");
    EXPECT_EQ(GetFocus(), frame->GetHWND());
}

// Mnemonics: Alt and a letter click the control whose text marks it, wherever the focus is (the
// window itself or a native edit); disabled ones do not answer, "&&" is a literal "&", a Chinese
// text answers to its bracketed letter. A key that a control used up does not reach the system's
// default handling (which would look for a menu, and beep); one that none answers does. The same
// rows as the Qt suite's.
namespace {

// One Alt+key press and release at the focused window, as TranslateMessage hands them on.
void PressAlt(UINT key, wchar_t typed)
{
    SetModifier(VK_MENU, true);
    constexpr LPARAM kAltDown = 0x20000001;
    HWND focus = GetFocus();
    SendMessageW(focus, WM_SYSKEYDOWN, key, kAltDown);
    if (IsWindow(focus))
        SendMessageW(focus, WM_SYSCHAR, typed, kAltDown);
    if (HWND now = GetFocus(); now != nullptr)
        SendMessageW(now, WM_SYSKEYUP, key, static_cast<LPARAM>(0xE0000001u));
    SetModifier(VK_MENU, false);
    Pump(std::chrono::milliseconds(1));
}

// Counts what reaches the system's default handling of WM_SYSCHAR: the menu key command.
class MenuKeyWnd : public SkinWnd
{
public:
    using SkinWnd::SkinWnd;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
            ++menuKeys;
            return 0;
        }
        return SkinWnd::HandleMessage(uMsg, wParam, lParam);
    }
    int menuKeys = 0;
};

std::vector<std::string> Picks(const SkinWnd& w)
{
    std::vector<std::string> senders;
    for (const Notification& n : w.notifications)
        if (n.type == DUI_MSGTYPE_CLICK || n.type == DUI_MSGTYPE_ITEMCLICK)
            senders.push_back(Utf8FromWide(n.sender));
    return senders;
}

class Win32MnemonicKeyTest : public Win32KeyboardTest,
                             public ::testing::WithParamInterface<keyboard_rows::MnemonicPress>
{
protected:
    void SetUp() override
    {
        Win32KeyboardTest::SetUp();
        multi_language_string_store::Add(keyboard_rows::kMnemonicMessage, keyboard_rows::kMnemonicMessageText);
    }
};

} // namespace

TEST_P(Win32MnemonicKeyTest, AltAndTheLetterClickTheMarkedControl)
{
    const keyboard_rows::MnemonicPress& row = GetParam();
    auto* w = Open<MenuKeyWnd>(
        (std::wstring(L"<Window><VerticalLayout>") + row.controls + L"<Control/></VerticalLayout></Window>").c_str(),
        300, 240);
    ASSERT_NE(w, nullptr);
    SetFocus(*w);
    w->pm.FindControl(row.focus)->SetFocus();
    Pump(std::chrono::milliseconds(1));
    ASSERT_EQ(FocusedName({w}), row.focus);
    // TranslateMessage makes the lower-case letter of Alt and the key.
    PressAlt(static_cast<UINT>(row.letter), static_cast<wchar_t>(row.letter - 'A' + 'a'));
    EXPECT_EQ(Picks(*w), row.clicks);
    if (!row.clicks.empty()) {
        EXPECT_EQ(w->menuKeys, 0) << "a key a control used up went on to the system's handling";
    } else if (GetFocus() == *w) {
        EXPECT_EQ(w->menuKeys, 1) << "a key none answers goes on to the system's handling";
    }
    EXPECT_EQ(FocusedName({w}), row.focus) << "the focus stays where it was";
    if (auto* edit = dynamic_cast<CEditUI*>(w->pm.FindControl(L"e"))) {
        EXPECT_EQ(edit->GetText().Str(), L"") << "the letter is not typed into the edit";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Win32MnemonicKeyTest, ::testing::ValuesIn(keyboard_rows::kMnemonicPresses), ByRowName());

TEST_F(Win32KeyboardTest, AltAndALetterReachTheVisiblePageButNotAHiddenOne)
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
    SetFocus(*frame);
    frame->pm.FindControl(L"f")->SetFocus();
    Pump(std::chrono::milliseconds(1));
    PressAlt('P', L'p');
    PressAlt('H', L'h');
    EXPECT_EQ(Clicks(*page), (std::vector<std::wstring> {L"p"}));
    EXPECT_TRUE(Clicks(*hidden).empty()) << "a hidden page's button answered";
}

TEST_F(Win32KeyboardTest, AltAndALetterPickTheLanguageMenusItem)
{
    MenuItems receiver;
    CMenuWnd::SetMenuReceiver(&receiver);
    auto* menu = new CMenuWnd(nullptr);
    menu->Init(nullptr, L"menu_setting.xml", nullptr, POINT {100, 100});
    HWND hwnd = menu->GetHWND();
    ASSERT_NE(hwnd, nullptr);
    Pump();
    SetFocus(hwnd);
    PressAlt('C', L'c'); // 中文(&C)
    EXPECT_TRUE(PumpUntil([hwnd] { return !IsWindow(hwnd); })); // deletes itself
    CMenuWnd::SetMenuReceiver(nullptr);
    EXPECT_EQ(receiver.items, (std::vector<int> {1}));
}

// The marked letter is drawn underlined: beside the same text without a marker, the letters stand
// in the same places (no "&" is drawn) and a line lies below them.
TEST_F(Win32KeyboardTest, TheKeysLetterIsDrawnUnderlined)
{
    SkinWnd* w
        = Open(L"<Window><VerticalLayout><Button name='marked' text='&amp;Apply' width='120' height='32'/>"
               L"<Button name='plain' text='Apply' width='120' height='32'/><Control/></VerticalLayout></Window>",
               300, 200);
    ASSERT_NE(w, nullptr);
    Pump();
    const RECT marked = w->pm.FindControl(L"marked")->GetPos();
    const RECT plain = w->pm.FindControl(L"plain")->GetPos();
    ASSERT_EQ(marked.right - marked.left, plain.right - plain.left);
    ASSERT_EQ(marked.bottom - marked.top, plain.bottom - plain.top);
    RedrawWindow(*w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(*w);
    int upperDiffers = 0;
    int lowerDiffers = 0;
    const int height = marked.bottom - marked.top;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < marked.right - marked.left; ++x)
            if (GetPixel(dc, marked.left + x, marked.top + y) != GetPixel(dc, plain.left + x, plain.top + y))
                ++(y < height / 2 ? upperDiffers : lowerDiffers);
    ReleaseDC(*w, dc);
    EXPECT_EQ(upperDiffers, 0) << "the marked text is not drawn as the plain one";
    EXPECT_GT(lowerDiffers, 0) << "the marked letter is not underlined";
}
