#pragma once
// The keyboard rows both toolkit backends are held to: tests/toolkit/keyboard_test.cpp drives them
// on Qt, tests/toolkit_windows/win32_keyboard_test.cpp on Win32 under Wine, each with its own way
// of pressing a key and of reading which control has the focus.

#include <ostream>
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
