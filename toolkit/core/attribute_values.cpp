/*
 * Converts skin attribute strings into typed values, keeping no state between calls. ParseMargins
 * and ParseRect share ParseInts and differ only in how they fill up a short list. ParseColour
 * alone reports failure, and it writes to its output only once the whole string has been accepted.
 */
#include "toolkit/core/attribute_values.h"

#include <cwchar>
#include <vector>

namespace toolkit {

namespace {
    // The first four numbers of a list such as "1,2,3,4" (any separators).
    std::vector<int> ParseInts(const std::wstring& value)
    {
        constexpr size_t kMost = 4;
        std::vector<int> numbers;
        const wchar_t* p = value.c_str();
        while (*p != 0 && numbers.size() < kMost) {
            wchar_t* end = nullptr;
            const long n = std::wcstol(p, &end, 10);
            // No number starts here, so one character is skipped; otherwise the loop would never
            // advance. A minus sign belongs to its number: "1-2" gives 1 and -2.
            if (end == p) {
                ++p;
                continue;
            }
            numbers.push_back(static_cast<int>(n));
            p = end;
        }
        return numbers;
    }
} // namespace

bool ParseBool(const std::wstring& value)
{
    return value == L"true" || value == L"1" || value == L"yes";
}

int ParseInt(const std::wstring& value)
{
    // Trailing text is ignored, so "12px" gives 12.
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

LayoutMargins ParseMargins(const std::wstring& value)
{
    auto n = ParseInts(value);
    // "8,4" becomes 8, 4, 8, 8.
    n.resize(4, n.empty() ? 0 : n[0]);
    return {n[0], n[1], n[2], n[3]};
}

LayoutRect ParseRect(const std::wstring& value)
{
    auto n = ParseInts(value);
    // "5,6" becomes 5, 6, 0, 0, unlike margins.
    n.resize(4, 0);
    return {n[0], n[1], n[2], n[3]};
}

bool ParseColour(const std::wstring& value, SkinColour& colour)
{
    std::wstring hex = value;
    if (!hex.empty() && hex[0] == L'#')
        hex = hex.substr(1);
    else if (hex.size() > 2 && hex[0] == L'0' && (hex[1] == L'x' || hex[1] == L'X'))
        hex = hex.substr(2);
    // Counted without the prefix, so the short form "#FFF" is refused.
    if (hex.size() != 6 && hex.size() != 8)
        return false;
    wchar_t* end = nullptr;
    const unsigned long v = std::wcstoul(hex.c_str(), &end, 16);
    // Parsing must reach the end of the string: "12345G" stops at the G and is refused.
    if (end == nullptr || *end != 0)
        return false;
    // "#80FF0000" gives alpha 128 and red 255; six digits are opaque.
    colour.alpha = hex.size() == 8 ? static_cast<std::uint8_t>((v >> 24) & 0xFF) : 255;
    colour.red = static_cast<std::uint8_t>((v >> 16) & 0xFF);
    colour.green = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    colour.blue = static_cast<std::uint8_t>(v & 0xFF);
    return true;
}

TextAlign ParseAlign(const std::wstring& value, TextAlign fallback)
{
    TextAlign align = fallback;
    std::wstring word;
    // Applies one finished word and clears it for the next. A later word overrides an earlier one
    // in the same direction, so "left,right" ends up right; the empty word between two separators
    // matches nothing.
    auto take = [&] {
        if (word == L"left")
            align.horizontal = HorizontalAlign::kLeft;
        else if (word == L"center" || word == L"hcenter")
            align.horizontal = HorizontalAlign::kCenter;
        else if (word == L"right")
            align.horizontal = HorizontalAlign::kRight;
        else if (word == L"top")
            align.vertical = VerticalAlign::kTop;
        else if (word == L"vcenter")
            align.vertical = VerticalAlign::kCenter;
        else if (word == L"bottom")
            align.vertical = VerticalAlign::kBottom;
        word.clear();
    };
    for (wchar_t c : value) {
        if (c == L',' || c == L' ' || c == L'|')
            take();
        else
            word.push_back(c);
    }
    // The last word has no separator after it, so without this call the "top" of "center,top"
    // would be lost.
    take();
    return align;
}

} // namespace toolkit
