#include "toolkit/core/appearance.h"

#include <algorithm>
#include <string>

namespace toolkit {

namespace {
    std::optional<SkinColour> ColourOf(const ControlState& state, const wchar_t* attributeName)
    {
        SkinColour colour;
        if (!ParseColour(AttributeOf(state, attributeName), colour))
            return std::nullopt;
        return colour;
    }

    std::optional<int> NumberOf(const ControlState& state, const wchar_t* attributeName)
    {
        const std::wstring value = AttributeOf(state, attributeName);
        if (value.empty())
            return std::nullopt;
        return ParseInt(value);
    }
} // namespace

Appearance AppearanceOf(const ControlState& state)
{
    Appearance a;
    a.background = ColourOf(state, L"bkcolor");
    a.text = ColourOf(state, L"textcolor");
    a.border = ColourOf(state, L"bordercolor");
    a.focusBorder = ColourOf(state, L"focusbordercolor");
    a.hotBackground = ColourOf(state, L"hotbkcolor");
    a.hotText = ColourOf(state, L"hottextcolor");
    a.pushedBackground = ColourOf(state, L"pushedbkcolor");
    a.selectedBackground = ColourOf(state, L"selectedbkcolor");
    a.selectedText = ColourOf(state, L"selectedtextcolor");
    a.disabledBackground = ColourOf(state, L"disabledbkcolor");
    a.disabledText = ColourOf(state, L"disabledtextcolor");
    a.borderSize = NumberOf(state, L"bordersize");
    a.borderRound = NumberOf(state, L"borderround");
    a.fontSize = NumberOf(state, L"fontsize");
    a.bold = ParseBool(AttributeOf(state, L"bold"));
    const std::wstring padding = AttributeOf(state, L"textpadding");
    if (!padding.empty())
        a.textPadding = ParseMargins(padding);
    return a;
}

Look LookIn(const Appearance& a, const LookState& state)
{
    Look look {a.background, a.text, a.border};
    auto take = [](std::optional<SkinColour>& into, const std::optional<SkinColour>& from) {
        if (from)
            into = from;
    };
    const bool active = state.hot && state.enabled;
    if (state.button) {
        if (state.selected) {
            take(look.background, a.selectedBackground);
            take(look.text, a.selectedText);
        } else if (active) {
            take(look.background, a.hotBackground);
            take(look.text, a.hotText);
        }
        if (state.pushed && active)
            take(look.background, a.pushedBackground);
    }
    if (state.focused) {
        take(look.border, a.focusBorder);
        if (!a.focusBorder)
            take(look.border, look.text);
    }
    if (!state.enabled) {
        take(look.background, a.disabledBackground);
        look.text = a.disabledText;
    }
    return look;
}

int FocusBorderWidth(const Appearance& appearance)
{
    return std::max(2, appearance.borderSize.value_or(0));
}

} // namespace toolkit
