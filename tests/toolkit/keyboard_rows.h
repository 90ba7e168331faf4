#pragma once
// The keyboard rows both toolkit backends are held to: tests/toolkit/keyboard_test.cpp drives them
// on Qt, tests/toolkit_windows/win32_keyboard_test.cpp on Win32 under Wine, each with its own way
// of pressing a key and of reading which control has the focus (and, for the mnemonics, which
// name a screen reader gets).

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/row_name.h"

namespace keyboard_rows {

enum class Key {
    kTab,
    kShiftTab,
    kCtrlTab,
};

struct Step
{
    Key key;
    const char* focused; // the control with the focus after the key
};

// A walk through one window's controls: start gets the focus, typed is typed into it, then each
// key moves the focus (or keeps it). Moving the focus clicks nothing and types no Tab: start's text
// stays typed throughout.
struct FocusWalk
{
    const char* name;
    const wchar_t* skin;
    int width;
    int height;
    const wchar_t* start;
    const char* typed;
    std::vector<Step> steps;
};

inline const FocusWalk kFocusWalks[] = {
    {.name = "dialog in skin order, coming round both ways",
     .skin = L"input_nwid_dlg.xml",
     .width = 420,
     .height = 260,
     .start = L"nw_id",
     .typed = "",
     .steps = {{Key::kTab, "btn_ok"},
               {Key::kTab, "btn_cancel"},
               {Key::kTab, "nw_id"},
               {Key::kTab, "btn_ok"},
               {Key::kShiftTab, "nw_id"},
               // Shift+Tab comes round from the first to the last.
               {Key::kShiftTab, "btn_cancel"}}},
    {.name = "out of the message box, Ctrl+Tab staying",
     .skin = L"chatbox.xml",
     .width = 797,
     .height = 565,
     .start = L"msg_send",
     .typed = "a",
     .steps = {{Key::kCtrlTab, "msg_send"},
               // The disabled send button is passed over.
               {Key::kTab, "btn_clear"},
               {Key::kShiftTab, "msg_send"},
               // The read-only list takes the focus too (to scroll and copy).
               {Key::kShiftTab, "msg_wnd"}}},
};

// A modal dialog over a page gives the focus back to the page's control that had it, or to the
// next one when that was disabled meanwhile.
struct ModalReturn
{
    const char* name;
    bool disabledMeanwhile;
    const char* focused;
};

inline const ModalReturn kModalReturns[] = {
    {.name = "still enabled", .disabledMeanwhile = false, .focused = "b"},
    {.name = "disabled while the dialog was open", .disabledMeanwhile = true, .focused = "c"},
};

// Alt and a letter at a window of controls (inside <Window><VerticalLayout>) with the focus on
// focus: the controls whose text marks the letter that answer (clicks and menu items' clicks),
// and the name a screen reader gets for the control named. Message kMnemonicMessage holds
// kMnemonicMessageText while the rows run.
inline constexpr int kMnemonicMessage = 9500;
inline constexpr const wchar_t* kMnemonicMessageText = L"连接(&C)";

struct MnemonicPress
{
    const char* name;
    const wchar_t* controls;
    const wchar_t* focus;
    char letter; // 'A'-'Z'
    std::vector<std::string> clicks;
    const wchar_t* named;
    const char* accessibleName; // UTF-8
};

inline const MnemonicPress kMnemonicPresses[] = {
    {.name = "button",
     .controls = L"<Button name='a' text='&amp;Apply' height='30'/><Button name='b' text='&amp;Back' height='30'/>",
     .focus = L"a",
     .letter = 'B',
     .clicks = {"b"},
     .named = L"b",
     .accessibleName = "Back"},
    {.name = "menu item",
     .controls = L"<MenuElement name='m0' text='&amp;English' height='30'/>"
                 L"<MenuElement name='m1' text='中文(&amp;C)' height='30'/>",
     .focus = L"m0",
     .letter = 'C',
     .clicks = {"m1"},
     .named = L"m1",
     .accessibleName = "中文"},
    {.name = "disabled button",
     .controls = L"<Button name='a' text='&amp;Apply' height='30'/>"
                 L"<Button name='off' text='&amp;Off' enabled='false' height='30'/>",
     .focus = L"a",
     .letter = 'O',
     .clicks = {},
     .named = L"off",
     .accessibleName = "Off"},
    {.name = "double ampersand literal",
     .controls = L"<Button name='tj' text='Tom &amp;&amp; Jerry' height='30'/>",
     .focus = L"tj",
     .letter = 'J',
     .clicks = {},
     .named = L"tj",
     .accessibleName = "Tom & Jerry"},
    {.name = "chinese text",
     .controls = L"<Button name='a' text='&amp;Apply' height='30'/><Button name='zh' textid='9500' height='30'/>",
     .focus = L"a",
     .letter = 'C',
     .clicks = {"zh"},
     .named = L"zh",
     .accessibleName = "连接"},
    {.name = "from an edit",
     .controls = L"<Edit name='e' height='30'/><Button name='go' text='&amp;Go' height='30'/>",
     .focus = L"e",
     .letter = 'G',
     .clicks = {"go"},
     .named = L"go",
     .accessibleName = "Go"},
};

inline void PrintTo(const MnemonicPress& row, std::ostream* out)
{
    *out << row.name;
}

inline void PrintTo(const FocusWalk& row, std::ostream* out)
{
    *out << row.name;
}

inline void PrintTo(const ModalReturn& row, std::ostream* out)
{
    *out << row.name;
}

inline const char* KeyName(Key key)
{
    switch (key) {
    case Key::kTab:
        return "Tab";
    case Key::kShiftTab:
        return "Shift+Tab";
    case Key::kCtrlTab:
        return "Ctrl+Tab";
    }
    return "?";
}

} // namespace keyboard_rows
