#pragma once
// Conversion between the program's wide text (UTF-32 on Linux, UTF-16 on Windows) and the UTF-16 code units that
// chat datagrams carry. Pure functions, callable from any thread.

#include <cstddef>
#include <string>

// Each character above U+FFFF becomes a surrogate pair; what is no Unicode scalar value
// (a lone surrogate, or a wchar_t above U+10FFFF) becomes U+FFFD.
std::u16string ToUtf16(const std::wstring& text);

// The reverse; an unpaired surrogate becomes U+FFFD.
std::wstring FromUtf16(const char16_t* units, size_t count);
inline std::wstring FromUtf16(const std::u16string& units)
{
    return FromUtf16(units.data(), units.size());
}
