#include "toolkit/core/mnemonic.h"

namespace toolkit {

namespace {
    bool IsKeyCharacter(wchar_t c)
    {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
    }

    wchar_t UpperAscii(wchar_t c)
    {
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
} // namespace

MnemonicText ParseMnemonic(const std::wstring& text)
{
    MnemonicText parsed;
    parsed.shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c != L'&' || i + 1 == text.size()) {
            parsed.shown += c;
            continue;
        }
        const wchar_t next = text[i + 1];
        if (next == L'&') {
            parsed.shown += L'&';
            ++i;
        } else if (IsKeyCharacter(next)) {
            if (parsed.underline < 0) {
                parsed.underline = static_cast<int>(parsed.shown.size());
                parsed.key = UpperAscii(next);
            }
            parsed.shown += next;
            ++i;
        } else {
            parsed.shown += c;
        }
    }
    parsed.name = parsed.shown;
    const auto at = static_cast<size_t>(parsed.underline);
    if (parsed.underline > 0 && at + 1 < parsed.shown.size() && parsed.shown[at - 1] == L'('
        && parsed.shown[at + 1] == L')')
        parsed.name.erase(at - 1, 3);
    return parsed;
}

std::wstring WithOneMarker(const MnemonicText& parsed)
{
    std::wstring marked;
    marked.reserve(parsed.shown.size() + 2);
    for (size_t i = 0; i < parsed.shown.size(); ++i) {
        if (static_cast<int>(i) == parsed.underline)
            marked += L'&';
        if (parsed.shown[i] == L'&')
            marked += L'&';
        marked += parsed.shown[i];
    }
    return marked;
}

bool IsMnemonicKey(const MnemonicText& parsed, wchar_t typed)
{
    return parsed.key != 0 && UpperAscii(typed) == parsed.key;
}

} // namespace toolkit
