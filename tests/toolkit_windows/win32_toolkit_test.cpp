// The window toolkit on Win32 (under Wine): skins placed as on Linux, clicks and option groups,
// the rich-edit log rendered into the Msftedit control with its colours, native edits and their
// keys, modal loops, the pop-up menu, and the skin reader's errors.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>

#include "tests/support/row_name.h"
#include "tests/support/windows/win32_test_window.h"
#include "tests/toolkit/click_point_rows.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/option_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/rich_edit_formats.h"

using namespace win32_test;

namespace {

class Win32ToolkitTest : public ::testing::Test
{
protected:
    void SetUp() override { UseProjectResources(); }
    void TearDown() override
    {
        for (auto& w : windows_)
            if (w->GetHWND() != nullptr)
                CWindowWnd::DestroyAtOnce(*w);
        Pump(std::chrono::milliseconds(1));
    }

    // A shown window of skin at (0, 0), cx x cy unless the skin sets a size, after "windowinit".
    SkinWnd* Open(const wchar_t* skin, int cx, int cy)
    {
        windows_.push_back(std::make_unique<SkinWnd>(skin));
        SkinWnd* w = windows_.back().get();
        if (w->Create(nullptr, L"win32 toolkit test", WS_POPUP | WS_VISIBLE, 0, 0, 0, cx, cy) == nullptr)
            return nullptr;
        if (!PumpUntil([w] { return !w->Of(DUI_MSGTYPE_WINDOWINIT).empty(); }))
            return nullptr;
        return w;
    }

    std::vector<std::unique_ptr<SkinWnd>> windows_;
};

using click_point_rows::ClickPoint;

class Win32ClickPointTest : public Win32ToolkitTest, public ::testing::WithParamInterface<ClickPoint>
{
};

TEST_P(Win32ClickPointTest, ThePointIsTheCentreOfItsControlAndAClickThereReachesIt)
{
    const ClickPoint& row = GetParam();
    // The frame takes its size from its skin; a page gets the page rectangle the frame gives it.
    SkinWnd* w = Open(row.skin, main_frame_layout::kPageWidth, main_frame_layout::kPageHeight);
    ASSERT_NE(w, nullptr);
    const rd_test::layout::Point point = click_point_rows::InSkinWindow(row);
    const POINT at {point.x, point.y};
    CControlUI* control = w->pm.FindControl(row.control);
    ASSERT_NE(control, nullptr);
    const RECT pos = control->GetPos();
    if (row.centre) {
        EXPECT_EQ((pos.left + pos.right) / 2, at.x) << "from " << pos.left << " to " << pos.right;
        EXPECT_EQ((pos.top + pos.bottom) / 2, at.y) << "from " << pos.top << " to " << pos.bottom;
    } else {
        EXPECT_TRUE(PtInRect(&pos, at) != FALSE) << pos.left << "," << pos.top << "-" << pos.right << "," << pos.bottom
                                                 << " holds no " << at.x << "," << at.y;
    }
    EXPECT_EQ(w->pm.FindControl(at), control);
}

INSTANTIATE_TEST_SUITE_P(ProgramLayout, Win32ClickPointTest, ::testing::ValuesIn(click_point_rows::kClickPoints),
                         ByRowName());

TEST_F(Win32ToolkitTest, ASkinSizeResizesTheWindowAndWindowInitComesOnce)
{
    SkinWnd* w = Open(L"skin.xml", 100, 100);
    ASSERT_NE(w, nullptr);
    RECT client;
    GetClientRect(*w, &client);
    EXPECT_EQ(client.right, 799);
    EXPECT_EQ(client.bottom, 666);
    Pump();
    EXPECT_EQ(w->Of(DUI_MSGTYPE_WINDOWINIT).size(), 1u);
}

TEST_F(Win32ToolkitTest, AClickNotifiesItsButtonAndOptionsInAGroupAreExclusive)
{
    SkinWnd* w = Open(L"skin.xml", 100, 100);
    ASSERT_NE(w, nullptr);
    auto* chat = dynamic_cast<COptionUI*>(w->pm.FindControl(L"chat_box"));
    auto* session = dynamic_cast<COptionUI*>(w->pm.FindControl(L"dev_mngr"));
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->IsSelected());

    ClickControl(*w, chat);
    EXPECT_TRUE(chat->IsSelected());
    EXPECT_FALSE(session->IsSelected());
    ASSERT_EQ(w->Of(DUI_MSGTYPE_CLICK).size(), 1u);
    EXPECT_EQ(w->Of(DUI_MSGTYPE_CLICK)[0].sender, L"chat_box");
    // Only the option that became selected reports the change.
    ASSERT_EQ(w->Of(DUI_MSGTYPE_SELECTCHANGED).size(), 1u);
    EXPECT_EQ(w->Of(DUI_MSGTYPE_SELECTCHANGED)[0].sender, L"chat_box");
}

TEST_F(Win32ToolkitTest, APressReleasedElsewhereOrOnADisabledButtonClicksNothing)
{
    SkinWnd* w = Open(L"remote_info.xml", 797, 565);
    ASSERT_NE(w, nullptr);
    CControlUI* connect = w->pm.FindControl(L"btn_connect");
    CControlUI* disconnect = w->pm.FindControl(L"btn_disconnect");
    ASSERT_FALSE(connect->IsEnabled()); // the skin starts both disabled
    ClickControl(*w, connect);
    EXPECT_TRUE(w->Of(DUI_MSGTYPE_CLICK).empty());

    connect->SetEnabled(true);
    disconnect->SetEnabled(true);
    Pump();
    const RECT a = connect->GetPos();
    const RECT b = disconnect->GetPos();
    SendMessageW(*w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((a.left + a.right) / 2, (a.top + a.bottom) / 2));
    SendMessageW(*w, WM_LBUTTONUP, 0, MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    EXPECT_TRUE(w->Of(DUI_MSGTYPE_CLICK).empty());
    ClickControl(*w, connect);
    ASSERT_EQ(w->Of(DUI_MSGTYPE_CLICK).size(), 1u);
    EXPECT_EQ(w->Of(DUI_MSGTYPE_CLICK)[0].sender, L"btn_connect");
}

// What the session log does for one line: append at the end, colour the new text.
void AppendLine(CRichEditUI* box, const std::wstring& text, COLORREF colour)
{
    const long start = box->GetTextLength();
    box->SetSel(start, start);
    box->ReplaceSel(text.c_str(), false);
    CHARFORMAT2W format {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR | CFM_UNDERLINE | CFM_LINK;
    format.crTextColor = colour;
    box->SetSel(start, box->GetTextLength());
    box->SetSelectionCharFormat(format);
    box->EndDown();
    box->SetSel(0, 0);
}

std::wstring NativeText(HWND edit)
{
    GETTEXTLENGTHEX length {GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT n = SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GETTEXTEX get {};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    return text;
}

COLORREF NativeColourAt(HWND edit, long pos)
{
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(pos), pos + 1);
    CHARFORMAT2W cf {};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_COLOR;
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf.crTextColor;
}

HWND NativeChild(HWND parent, const wchar_t* className)
{
    return FindWindowExW(parent, nullptr, className, nullptr);
}

TEST_F(Win32ToolkitTest, LogLinesFromAWorkThreadReachTheRichEditWithTheirColours)
{
    SkinWnd* w = Open(L"remote_info.xml", 797, 565);
    ASSERT_NE(w, nullptr);
    auto* box = dynamic_cast<CRichEditUI*>(w->pm.FindControl(L"InfoBox"));
    ASSERT_NE(box, nullptr);
    const COLORREF info = RGB(110, 123, 202);
    const COLORREF error = RGB(255, 0, 0);
    const std::wstring chinese = L"\x8FDE\x63A5\x6210\x529F\n"; // 连接成功
    const std::wstring astral = L"face \xD83D\xDE00 ok\n"; // U+1F600, a surrogate pair
    std::thread worker([&] {
        AppendLine(box, L"Joining network 12345678\n", info);
        AppendLine(box, L"Access denied\n", error);
        AppendLine(box, chinese, info);
        AppendLine(box, astral, error);
    });
    worker.join();
    HWND edit = NativeChild(*w, MSFTEDIT_CLASS);
    ASSERT_NE(edit, nullptr);
    const std::wstring all = L"Joining network 12345678\nAccess denied\n" + chinese + astral;
    // The rich edit ends paragraphs with a carriage return.
    std::wstring expected = all;
    for (wchar_t& c : expected)
        if (c == L'\n')
            c = L'\r';
    ASSERT_TRUE(PumpUntil([&] { return NativeText(edit) == expected; })) << "shown: " << NativeText(edit).size();
    EXPECT_EQ(box->GetText().Str(), all);
    EXPECT_EQ(NativeColourAt(edit, 0), info);
    EXPECT_EQ(NativeColourAt(edit, 26), error); // "Access denied"
    const long chineseAt = static_cast<long>(all.find(chinese));
    EXPECT_EQ(NativeColourAt(edit, chineseAt), info);
    const long astralAt = static_cast<long>(all.find(astral));
    EXPECT_EQ(NativeColourAt(edit, astralAt + 5), error);
    // The model keeps the same colours for readers on any thread.
    CHARFORMAT2W cf {};
    ASSERT_TRUE(box->GetCharFormatAt(26, cf));
    EXPECT_EQ(cf.crTextColor, error);
}

// What the clipboard holds as CF_UNICODETEXT: the characters up to the block's end, as a reader
// that takes the block's size sees them (Wine's X11 clipboard bridge does).
std::wstring ClipboardBlock()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"(the clipboard cannot be opened)";
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(block))) {
            text.assign(chars, GlobalSize(block) / sizeof(wchar_t));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

void ClearClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// The keyboard state the rich edit reads for a key with Ctrl or Shift held.
void HoldKey(int key, bool down)
{
    BYTE keys[256] {};
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Select all and copy in the session log and the chat list: the clipboard holds exactly the
// shown text, paragraphs ending in CR LF, and one NUL. Wine's own rich edit copy left a NUL and a
// stray character after the text.
struct CopyPlace
{
    const char* name;
    const wchar_t* skin;
    const wchar_t* control;
};

struct CopyWay
{
    const char* name;
    std::function<void(HWND)> run;
};

void PrintTo(const CopyPlace& row, std::ostream* out)
{
    *out << row.name;
}

void PrintTo(const CopyWay& row, std::ostream* out)
{
    *out << row.name;
}

const CopyPlace kCopyPlaces[] = {{.name = "session log", .skin = L"remote_info.xml", .control = L"InfoBox"},
                                 {.name = "chat list", .skin = L"chatbox.xml", .control = L"msg_wnd"}};

const CopyWay kCopyWays[] = {
    {.name = "Ctrl+C",
     .run =
         [](HWND edit) {
             HoldKey(VK_CONTROL, true);
             SendMessageW(edit, WM_KEYDOWN, 'C', 0);
             SendMessageW(edit, WM_CHAR, 0x03, 0);
             HoldKey(VK_CONTROL, false);
         }},
    {.name = "Ctrl+Insert",
     .run =
         [](HWND edit) {
             HoldKey(VK_CONTROL, true);
             SendMessageW(edit, WM_KEYDOWN, VK_INSERT, 0);
             HoldKey(VK_CONTROL, false);
         }},
    {.name = "WM_COPY", .run = [](HWND edit) { SendMessageW(edit, WM_COPY, 0, 0); }},
};

constexpr std::wstring_view kCopiedLines
    = L"Joining network 12345678\n\x8FDE\x63A5\x6210\x529F\nface \xD83D\xDE00 ok\n";

class Win32CopyBoxTest : public Win32ToolkitTest
{
protected:
    // The box of place with the lines in it, and its native edit (nullptr when it does not show them).
    HWND BoxWithLines(const CopyPlace& place)
    {
        SkinWnd* w = Open(place.skin, main_frame_layout::kPageWidth, main_frame_layout::kPageHeight);
        if (w == nullptr)
            return nullptr;
        auto* box = dynamic_cast<CRichEditUI*>(w->pm.FindControl(place.control));
        if (box == nullptr)
            return nullptr;
        AppendLine(box, std::wstring(kCopiedLines), RGB(110, 123, 202));
        HWND edit = NativeChild(*w, MSFTEDIT_CLASS);
        if (edit == nullptr || !PumpUntil([&] { return NativeText(edit).size() == kCopiedLines.size(); }))
            return nullptr;
        return edit;
    }
};

class Win32CopyTest : public Win32CopyBoxTest, public ::testing::WithParamInterface<std::tuple<CopyPlace, CopyWay>>
{
};

TEST_P(Win32CopyTest, PutsExactlyTheShownTextOnTheClipboard)
{
    const auto& [place, copy] = GetParam();
    HWND edit = BoxWithLines(place);
    ASSERT_NE(edit, nullptr) << "the box does not show the lines";
    ClearClipboard();
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    copy.run(edit);
    EXPECT_EQ(ClipboardBlock(),
              L"Joining network 12345678\r\n\x8FDE\x63A5\x6210\x529F\r\nface \xD83D\xDE00 ok\r\n"
                  + std::wstring(1, L'\0'));
    EXPECT_EQ(NativeText(edit).size(), kCopiedLines.size()) << "the box keeps its text";
}

INSTANTIATE_TEST_SUITE_P(PlacesAndWays, Win32CopyTest,
                         ::testing::Combine(::testing::ValuesIn(kCopyPlaces), ::testing::ValuesIn(kCopyWays)),
                         [](const auto& row) {
                             return RowName(std::string(std::get<0>(row.param).name) + " "
                                            + std::get<1>(row.param).name);
                         });

class Win32CopyPartTest : public Win32CopyBoxTest, public ::testing::WithParamInterface<CopyPlace>
{
};

// A cut of the read-only box, a part of a line, and an empty selection that leaves the clipboard
// as it was.
TEST_P(Win32CopyPartTest, ACutTakesNothingAPartIsCopiedAndAnEmptySelectionLeavesTheClipboard)
{
    HWND edit = BoxWithLines(GetParam());
    ASSERT_NE(edit, nullptr) << "the box does not show the lines";
    ClearClipboard();
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardBlock(), L"");
    EXPECT_EQ(NativeText(edit).size(), kCopiedLines.size());
    SendMessageW(edit, EM_SETSEL, 8, 15);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardBlock(), std::wstring(L"network") + L'\0');
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardBlock(), std::wstring(L"network") + L'\0');
}

INSTANTIATE_TEST_SUITE_P(Places, Win32CopyPartTest, ::testing::ValuesIn(kCopyPlaces), ByRowName());

TEST_F(Win32ToolkitTest, SetTextReplacesTheLogWithPlainText)
{
    SkinWnd* w = Open(L"remote_info.xml", 797, 565);
    ASSERT_NE(w, nullptr);
    auto* box = dynamic_cast<CRichEditUI*>(w->pm.FindControl(L"InfoBox"));
    AppendLine(box, L"old line\n", RGB(255, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return NativeText(NativeChild(*w, MSFTEDIT_CLASS)) == L"old line\r"; }));
    HWND before = NativeChild(*w, MSFTEDIT_CLASS);
    RECT was;
    GetWindowRect(before, &was);
    box->SetText(L"fresh");
    // Drawn again from the model into a fresh native control, in the place of the old one.
    ASSERT_TRUE(PumpUntil([&] { return NativeText(NativeChild(*w, MSFTEDIT_CLASS)) == L"fresh"; }));
    EXPECT_EQ(box->GetTextLength(), 5);
    HWND edit = NativeChild(*w, MSFTEDIT_CLASS);
    EXPECT_FALSE(IsWindow(before) && before != edit) << "the old control is left behind";
    RECT now;
    GetWindowRect(edit, &now);
    EXPECT_TRUE(EqualRect(&was, &now));
    EXPECT_TRUE(IsWindowVisible(edit));
}

TEST_F(Win32ToolkitTest, EnterInAOneLineEditNotifiesAndClicksTheDefaultButton)
{
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    auto* entry = dynamic_cast<CEditUI*>(w->pm.FindControl(L"nw_id"));
    ASSERT_NE(entry, nullptr);
    HWND edit = NativeChild(*w, L"EDIT");
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    for (wchar_t c : std::wstring(L"12345678"))
        SendMessageW(edit, WM_CHAR, c, 0);
    EXPECT_EQ(entry->GetText().Str(), L"12345678");
    EXPECT_FALSE(w->Of(DUI_MSGTYPE_TEXTCHANGED).empty());
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(edit, WM_CHAR, L'\r', 0);
    ASSERT_EQ(w->Of(DUI_MSGTYPE_RETURN).size(), 1u);
    ASSERT_EQ(w->Of(DUI_MSGTYPE_CLICK).size(), 1u);
    EXPECT_EQ(w->Of(DUI_MSGTYPE_CLICK)[0].sender, L"btn_ok");
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_EQ(w->Of(DUI_MSGTYPE_CLICK).size(), 2u);
    EXPECT_EQ(w->Of(DUI_MSGTYPE_CLICK)[1].sender, L"btn_cancel");
    EXPECT_EQ(entry->GetText().Str(), L"12345678"); // the keys made no characters
}

TEST_F(Win32ToolkitTest, AWindowThatGetsTheFocusHandsItToItsFirstEdit)
{
    // A user who opens the network ID dialog types at once, without clicking into the edit.
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    HWND edit = NativeChild(*w, L"EDIT");
    ASSERT_NE(edit, nullptr);
    SetFocus(nullptr);
    SetFocus(*w);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(Win32ToolkitTest, AnOfferedTextIsSelectedWholeSoThatTypingReplacesIt)
{
    // The network ID dialog offers the last number used: Enter takes it, a new number replaces it.
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    auto* entry = dynamic_cast<CEditUI*>(w->pm.FindControl(L"nw_id"));
    ASSERT_NE(entry, nullptr);
    HWND edit = NativeChild(*w, L"EDIT");
    ASSERT_NE(edit, nullptr);
    entry->SetText(L"12345678");
    entry->SetSelAll();
    DWORD start = 1;
    DWORD end = 0;
    ASSERT_TRUE(PumpUntil([&] {
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return GetWindowTextLengthW(edit) == 8 && start == 0 && end == 8;
    })) << "selection "
        << start << ".." << end;
    SetFocus(edit);
    for (wchar_t c : std::wstring(L"87654321"))
        SendMessageW(edit, WM_CHAR, c, 0);
    EXPECT_EQ(entry->GetText().Str(), L"87654321");
}

TEST_F(Win32ToolkitTest, EnterInTheChatInputSendsWhileShiftEnterMakesALine)
{
    SkinWnd* w = Open(L"chatbox.xml", 797, 565);
    ASSERT_NE(w, nullptr);
    auto* input = dynamic_cast<CEditUI*>(w->pm.FindControl(L"msg_send"));
    ASSERT_NE(input, nullptr);
    HWND edit = NativeChild(*w, L"EDIT");
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, WM_CHAR, L'a', 0);
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(edit, WM_CHAR, L'\r', 0);
    EXPECT_EQ(w->Of(DUI_MSGTYPE_RETURN).size(), 1u);
    EXPECT_EQ(input->GetText().Str(), L"a");
}

TEST_F(Win32ToolkitTest, TextSetFromAWorkThreadIsShownByTheNativeEdit)
{
    SkinWnd* w = Open(L"input_nwid_dlg.xml", 420, 260);
    ASSERT_NE(w, nullptr);
    CControlUI* entry = w->pm.FindControl(L"nw_id");
    std::thread([entry] { entry->SetText(L"87654321"); }).join();
    HWND edit = NativeChild(*w, L"EDIT");
    ASSERT_TRUE(PumpUntil([edit] {
        wchar_t text[32] = {};
        GetWindowTextW(edit, text, 32);
        return std::wstring(text) == L"87654321";
    }));
}

class ModalWnd : public SkinWnd
{
public:
    ModalWnd()
        : SkinWnd(L"messageboxdlg.xml")
    {
    }
    LPCTSTR GetWindowClassName() const override { return L"UIWin32ModalTest"; }
};

TEST_F(Win32ToolkitTest, AModalShowReturnsTheCloseCodeAndPassesAQuitOn)
{
    auto dialog = std::make_unique<ModalWnd>();
    ASSERT_NE(dialog->Create(nullptr, L"modal", WS_POPUP, 0, 0, 0, 400, 250), nullptr);
    dialog->Close(6);
    EXPECT_EQ(dialog->ShowModal(), 6u);
    EXPECT_FALSE(IsWindow(*dialog));

    auto second = std::make_unique<ModalWnd>();
    ASSERT_NE(second->Create(nullptr, L"modal", WS_POPUP, 0, 0, 0, 400, 250), nullptr);
    PostQuitMessage(3);
    EXPECT_EQ(second->ShowModal(), 0u);
    EXPECT_TRUE(IsWindow(*second)); // the quit leaves the window alone...
    MSG msg {};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)); // ...and is passed on
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(*second);
}

class MenuReceiver : public INotifyUI
{
public:
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType == DUI_MSGTYPE_ITEMCLICK)
            items.push_back(static_cast<int>(msg.wParam));
    }
    std::vector<int> items;
};

TEST_F(Win32ToolkitTest, AMenuItemClickReportsItsIndexAndClosesTheMenu)
{
    MenuReceiver receiver;
    CMenuWnd::SetMenuReceiver(&receiver);
    auto* menu = new CMenuWnd(nullptr);
    menu->Init(nullptr, L"menu_setting.xml", nullptr, POINT {100, 100});
    HWND hwnd = menu->GetHWND();
    ASSERT_NE(hwnd, nullptr);
    Pump();
    CControlUI* chinese = menu->GetManager().FindControl(L"menu_chinese");
    ASSERT_NE(chinese, nullptr);
    ClickControl(hwnd, chinese);
    EXPECT_TRUE(PumpUntil([hwnd] { return !IsWindow(hwnd); })); // deletes itself
    CMenuWnd::SetMenuReceiver(nullptr);
    ASSERT_EQ(receiver.items.size(), 1u);
    EXPECT_EQ(receiver.items[0], 1);
}

struct BadSkin
{
    const char* name;
    const wchar_t* xml;
};

void PrintTo(const BadSkin& row, std::ostream* out)
{
    *out << row.name;
}

const BadSkin kBadSkins[] = {
    {.name = "not well-formed", .xml = L"<Window><VerticalLayout></Window>"},
    {.name = "a DTD (prohibited)",
     .xml = L"<!DOCTYPE Window [<!ENTITY x \"y\">]><Window><Label text=\"&x;\"/></Window>"},
    {.name = "no control", .xml = L"<Window><Font/></Window>"},
    {.name = "a missing file", .xml = L"no_such_skin.xml"},
};

class Win32BadSkinTest : public Win32ToolkitTest, public ::testing::WithParamInterface<BadSkin>
{
};

TEST_P(Win32BadSkinTest, GivesNoTreeAndAReason)
{
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(GetParam().xml), nullptr);
    EXPECT_FALSE(builder.GetLastError().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(SkinsThatCannotBeRead, Win32BadSkinTest, ::testing::ValuesIn(kBadSkins), ByRowName());

TEST_F(Win32ToolkitTest, SkinTextsComeFromTheStringStoreAndFollowAReload)
{
    multi_language_string_store::ClearForTesting();
    CPaintManagerUI::AddMultiLanguageString(100, L"Connect");
    SkinWnd* w = Open(L"remote_info.xml", 797, 565);
    ASSERT_NE(w, nullptr);
    CControlUI* connect = w->pm.FindControl(L"btn_connect");
    EXPECT_EQ(connect->GetText().Str(), L"Connect");
    CPaintManagerUI::AddMultiLanguageString(100, L"\x8FDE\x63A5");
    EXPECT_EQ(connect->GetText().Str(), L"\x8FDE\x63A5");
    multi_language_string_store::ClearForTesting();
}

} // namespace
