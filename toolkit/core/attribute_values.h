#pragma once
// How skin attribute values are read, the same way by both backends: booleans, numbers, margins,
// rectangles, colours and text alignment. A value that cannot be read gives the fallback each
// function states; nothing here fails.

#include <cstdint>
#include <string>

#include "toolkit/core/skin_layout.h"

namespace toolkit {

// "true", "1" and "yes" are true; anything else is false.
bool ParseBool(const std::wstring& value);
// The leading decimal number; 0 when there is none.
int ParseInt(const std::wstring& value);
// "left,top,right,bottom"; sides a shorter list leaves out take its first number (so one number
// gives all four), none at all gives 0.
LayoutMargins ParseMargins(const std::wstring& value);
// "left,top,right,bottom", right and bottom exclusive; missing numbers are 0.
LayoutRect ParseRect(const std::wstring& value);

struct SkinColour
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255; // 255: opaque
    bool operator==(const SkinColour&) const = default;
};

// "#AARRGGBB", "#RRGGBB", "0xAARRGGBB" or "0xRRGGBB"; false (colour untouched) otherwise.
bool ParseColour(const std::wstring& value, SkinColour& colour);

enum class HorizontalAlign { kLeft, kCenter, kRight };
enum class VerticalAlign { kTop, kCenter, kBottom };

struct TextAlign
{
    HorizontalAlign horizontal = HorizontalAlign::kLeft;
    VerticalAlign vertical = VerticalAlign::kCenter;
    bool operator==(const TextAlign&) const = default;
};

// Words separated by commas, blanks or '|': left, center (hcenter), right, top, vcenter,
// bottom. A direction no word names keeps the fallback's; unknown words are ignored.
TextAlign ParseAlign(const std::wstring& value, TextAlign fallback);

} // namespace toolkit
