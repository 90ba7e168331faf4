#pragma once
// State of every control in the Win32 backend, and the attribute parsing its controls share.
// Fields under mutex may be touched from any thread; the rest on the UI thread only.

#include <map>
#include <mutex>
#include <string>

#include "toolkit/controls/control_ui.h"
#include "toolkit/core/skin_layout.h"

struct ControlPrivate
{
    mutable std::mutex mutex;
    std::wstring name;
    std::wstring text;
    int textId = 0;
    bool enabled = true;
    bool visible = true;

    CPaintManagerUI* manager = nullptr;
    CControlUI* parent = nullptr;

    std::map<std::wstring, std::wstring> attributes; // appearance attributes, by name
    std::wstring tooltip;
    int tooltipId = 0;
    int fixedWidth = -1;
    int fixedHeight = -1;
    int minWidth = -1;
    int minHeight = -1;
    int maxWidth = -1;
    int maxHeight = -1;
    toolkit::LayoutMargins padding; // outer margin in the parent's layout
    toolkit::LayoutMargins inset; // containers: inner margin
    int childPadding = 0;
    bool floating = false;
    toolkit::LayoutRect floatPos;

    RECT pos {}; // from the last layout, window client coordinates
    bool hot = false; // the pointer is over it (buttons)
    bool pushed = false; // pressed and not yet released (buttons)
    HWND native = nullptr; // the native child window of edits and rich edits
};

namespace toolkit {

bool ParseBool(const std::wstring& value);
int ParseInt(const std::wstring& value);
LayoutMargins ParseMargins(const std::wstring& value);
LayoutRect ParseRect(const std::wstring& value); // "l,t,r,b"
// "#AARRGGBB", "#RRGGBB" or "0x..." to a colour and its opacity (255: opaque).
bool ParseColor(const std::wstring& value, COLORREF& color, BYTE& alpha);
// The value of an appearance attribute, empty when the skin has none.
std::wstring AttributeOf(const ControlPrivate& d, const wchar_t* name);
// Text of a message number from the string store, or fallback.
std::wstring TextFromStore(int id, const std::wstring& fallback);

} // namespace toolkit
