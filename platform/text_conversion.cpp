#include "platform/text_conversion.h"

#include <algorithm>
#include <cstddef>

#include "platform/codepage.h"

namespace {

// The code-page functions count in int; longer texts go through in pieces of this many units.
constexpr size_t kPieceUnits = size_t {1} << 20;

// The end of the next piece of UTF-8 text from start: never inside a sequence, so each piece
// decodes as the whole text would.
size_t Utf8PieceEnd(std::string_view text, size_t start)
{
    if (text.size() - start <= kPieceUnits)
        return text.size();
    size_t end = start + kPieceUnits;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return end;
}

// The end of the next piece of wide text from start: never between the halves of a UTF-16
// surrogate pair (where wchar_t is 16 bits).
size_t WidePieceEnd(std::wstring_view text, size_t start)
{
    if (text.size() - start <= kPieceUnits)
        return text.size();
    size_t end = start + kPieceUnits;
    const wchar_t last = text[end - 1];
    if (last >= 0xD800 && last <= 0xDBFF)
        --end;
    return end;
}

void AppendWide(UINT codePage, std::string_view piece, std::wstring& out)
{
    const int length = static_cast<int>(piece.size());
    const int needed = MultiByteToWideChar(codePage, 0, piece.data(), length, nullptr, 0);
    if (needed <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(needed));
    const int written = MultiByteToWideChar(codePage, 0, piece.data(), length, out.data() + at, needed);
    out.resize(at + static_cast<size_t>(written > 0 ? written : 0));
}

std::wstring WideFrom(UINT codePage, std::string_view text)
{
    std::wstring out;
    for (size_t start = 0; start < text.size();) {
        const size_t end = codePage == CP_UTF8 ? Utf8PieceEnd(text, start) : std::min(text.size(), start + kPieceUnits);
        AppendWide(codePage, text.substr(start, end - start), out);
        start = end;
    }
    return out;
}

} // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    return WideFrom(CP_UTF8, text);
}

std::wstring WideFromOem(std::string_view text)
{
    return WideFrom(CP_OEMCP, text);
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    for (size_t start = 0; start < text.size();) {
        const size_t end = WidePieceEnd(text, start);
        const std::wstring_view piece = text.substr(start, end - start);
        const int length = static_cast<int>(piece.size());
        const int needed = WideCharToMultiByte(CP_UTF8, 0, piece.data(), length, nullptr, 0, nullptr, nullptr);
        if (needed > 0) {
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(needed));
            const int written
                = WideCharToMultiByte(CP_UTF8, 0, piece.data(), length, out.data() + at, needed, nullptr, nullptr);
            out.resize(at + static_cast<size_t>(written > 0 ? written : 0));
        }
        start = end;
    }
    return out;
}
