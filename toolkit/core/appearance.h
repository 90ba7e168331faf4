#pragma once
// A control's appearance attributes read from the skin, once for both backends: the colours of
// each state, the border, the font size and weight, the text padding. What a backend makes of an
// attribute the skin leaves out (a default font size, the system's grey for disabled text) is
// the backend's; here an absent attribute is an empty optional.

#include <optional>

#include "toolkit/core/attribute_values.h"
#include "toolkit/core/control_state.h"

namespace toolkit {

struct Appearance
{
    std::optional<SkinColour> background; // bkcolor
    std::optional<SkinColour> text; // textcolor
    std::optional<SkinColour> border; // bordercolor
    std::optional<SkinColour> focusBorder; // focusbordercolor
    std::optional<SkinColour> hotBackground; // hotbkcolor: the pointer over a button
    std::optional<SkinColour> hotText; // hottextcolor
    std::optional<SkinColour> pushedBackground; // pushedbkcolor
    std::optional<SkinColour> selectedBackground; // selectedbkcolor: a selected option
    std::optional<SkinColour> selectedText; // selectedtextcolor
    std::optional<SkinColour> disabledBackground; // disabledbkcolor
    std::optional<SkinColour> disabledText; // disabledtextcolor
    std::optional<int> borderSize; // bordersize, pixels
    std::optional<int> borderRound; // borderround, pixels
    std::optional<int> fontSize; // fontsize, pixels
    bool bold = false; // bold
    std::optional<LayoutMargins> textPadding; // textpadding
};

// An attribute that is given but cannot be read: a colour is left out, a number is 0.
Appearance AppearanceOf(const ControlState& state);

} // namespace toolkit
