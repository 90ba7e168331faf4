#pragma once
// Conversion between UTF-8 (the text of files, the ZeroTier service and the command line) and the
// program's wide strings, and from the OEM code page. The one place that calls the code-page
// functions for whole strings; every layer above converts through it.
//
// Invalid UTF-8 becomes U+FFFD, one per broken sequence, so damaged input never hides what
// follows it. Embedded NUL characters are kept. A text of any length converts whole.

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The OEM page is one byte per character.
std::wstring WideFromOem(std::string_view text);
