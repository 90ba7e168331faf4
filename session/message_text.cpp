/*
 * Looks up log texts by number and joins a label to its value with suitable spacing.
 */
#include "session/message_text.h"

#include "toolkit/core/multi_language_string_store.h"

std::wstring MessageText(int number)
{
    std::wstring text;
    multi_language_string_store::Get(number, text);
    return text;
}

std::wstring LabelWith(const std::wstring& label, const std::wstring& value)
{
    // CJK symbols and punctuation (U+3000-U+303F) and the full-width forms (U+FF00-U+FFEF).
    const bool fullWidthEnd = !label.empty()
        && ((label.back() >= 0x3000 && label.back() <= 0x303F) || (label.back() >= 0xFF00 && label.back() <= 0xFFEF));
    // An empty label yields the value alone, without a leading blank; "Node:" and "x" give "Node:
    // x".
    return fullWidthEnd || label.empty() ? label + value : label + L" " + value;
}
