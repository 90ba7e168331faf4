#pragma once
// The state every control of a skin has, whatever draws it: name, text, enabled and visible
// state, tooltip, the layout attributes (the base), and the appearance attributes by name. Both backends'
// controls keep it (their private part derives from it) and read the skin into it here, so that
// an attribute means the same on Linux and on Windows.
//
// Threads: name, text, textId, enabled and visible are guarded by mutex and may be read and
// changed from any thread; everything else belongs to the UI thread.

#include <map>
#include <mutex>
#include <string>

#include "toolkit/core/mnemonic.h"
#include "toolkit/core/skin_layout.h"

class CPaintManagerUI;
class CControlUI;

namespace toolkit {

struct ControlState : LayoutAttributes
{
    mutable std::mutex mutex;
    std::wstring name;
    std::wstring text;
    int textId = 0; // a message number of the string store; 0: none
    bool enabled = true;
    bool visible = true;
    bool takesMnemonic = false; // buttons, options, menu items: "&" marks their Alt key

    CPaintManagerUI* manager = nullptr;
    CControlUI* parent = nullptr;

    std::map<std::wstring, std::wstring> attributes; // appearance attributes, by name
    std::wstring tooltip;
    int tooltipId = 0;

    // Takes one skin attribute of every control (see docs/toolkit-skin-format.md); any other name
    // is kept as an appearance attribute for the backend to draw. Takes the lock itself.
    void SetAttribute(const std::wstring& attributeName, const std::wstring& value);
    // The text shown: the string store's text of textId, else text. Takes the lock itself.
    std::wstring ShownText() const;
    // What is drawn of ShownText and named: a control that takes a mnemonic gets its marker read
    // (toolkit/core/mnemonic.h); any other shows a message of the string store without the marker
    // and its bracketed key, and a text the program set as it is. Takes the lock itself.
    MnemonicText Caption() const;
    // The tooltip shown: the string store's text of tooltipId, else tooltip.
    std::wstring ShownTooltip() const;
};

// The value of an appearance attribute, empty when the skin has none.
std::wstring AttributeOf(const ControlState& state, const wchar_t* attributeName);
// The name a screen reader gives the control: the string store's text of accnameid, else
// accname; empty when the skin names none (a control with text is then named by its text). Read
// again on every call, so that a language switch shows in the next update.
std::wstring AccessibleName(const ControlState& state);
// The grey hint of an empty edit: the string store's text of promptid, else prompttext. Read
// again on every call, so that a language switch shows in the next update.
std::wstring PromptText(const ControlState& state);
// Text of a message number from the string store, or fallback (also for number 0).
std::wstring TextFromStore(int id, const std::wstring& fallback);

} // namespace toolkit
