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

// The state a control is drawn in.
struct LookState
{
    bool button = false; // a button, option or menu item: it has hot, pushed and selected looks
    bool selected = false; // an option that is selected
    bool hot = false; // the pointer is over it
    bool pushed = false; // pressed and not yet released
    bool focused = false;
    bool enabled = true;
};

// A control's colours in one state. An empty one is the backend's own: no background, the
// default text colour (for a disabled control: the backend's grey), no border.
struct Look
{
    std::optional<SkinColour> background;
    std::optional<SkinColour> text;
    std::optional<SkinColour> border;
    bool operator==(const Look&) const = default;
};

// Which colours a state takes: a selected button the selected ones, else a hot and enabled one
// the hot ones; pressed while hot and enabled the pushed background; focused the focus border
// (without one, a border in the text colour the state shows: the keyboard's mark is always
// visible); disabled the disabled background and text. A state colour the skin leaves out keeps
// the one before it, except the disabled text, which is the backend's grey then.
Look LookIn(const Appearance& appearance, const LookState& state);

// The width of the focused control's border: at least 2 pixels, so that the mark shows.
int FocusBorderWidth(const Appearance& appearance);

} // namespace toolkit
