#include "platform/codepage.h"

#include <climits>
#include <string>

// On this platform the OEM code page is taken as ISO 8859-1: every byte maps to the code point of
// the same value and back, so any byte string converts without loss. The only OEM text the
// program converts is the ZeroTier node address, ten ASCII hexadecimal digits, which every OEM
// page maps the same way. The ANSI code page (CP_ACP) is UTF-8, the encoding of Linux locales.

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i] and advances i. An invalid sequence gives false after
// consuming its longest valid beginning (at least one byte), so that each broken piece becomes
// one replacement character and the byte that broke it starts afresh, as the Unicode standard
// recommends and Windows does.
bool DecodeUtf8(const unsigned char* s, int length, int& i, char32_t& out)
{
    unsigned char lead = s[i++];
    if (lead < 0x80) {
        out = lead;
        return true;
    }
    int extra = 0;
    unsigned char low = 0x80; // range of the second byte; later bytes are 0x80..0xBF
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        out = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        out = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        out = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return false;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= length || s[i] < (k == 0 ? low : 0x80) || s[i] > (k == 0 ? high : 0xBF))
            return false;
        out = (out << 6) | (s[i++] & 0x3F);
    }
    return true;
}

void EncodeUtf8(char32_t c, std::string& out)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        EncodeUtf8(kReplacement, out);
    }
}

bool KnownCodePage(UINT codePage)
{
    return codePage == CP_UTF8 || codePage == CP_OEMCP || codePage == CP_ACP;
}

bool IsUtf8(UINT codePage)
{
    return codePage == CP_UTF8 || codePage == CP_ACP;
}

// The length of a -1 source with its terminator, or -1 when it does not fit an int.
template <typename Char> int TerminatedLength(const Char* src)
{
    size_t length = std::char_traits<Char>::length(src);
    return length < static_cast<size_t>(INT_MAX) ? static_cast<int>(length) + 1 : -1;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, wchar_t* dst, int dstSize)
{
    if (src == nullptr || !KnownCodePage(codePage) || dstSize < 0 || (dst == nullptr && dstSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = srcLength < 0 ? TerminatedLength(src) : srcLength;
    if (length <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    std::wstring wide;
    wide.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length;) {
        if (!IsUtf8(codePage)) {
            wide += static_cast<wchar_t>(bytes[i++]);
            continue;
        }
        char32_t c = 0;
        if (DecodeUtf8(bytes, length, i, c)) {
            wide += static_cast<wchar_t>(c);
        } else if (flags & MB_ERR_INVALID_CHARS) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        } else {
            wide += kReplacement;
        }
    }
    if (dstSize == 0)
        return static_cast<int>(wide.size());
    if (static_cast<int>(wide.size()) > dstSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    wide.copy(dst, wide.size());
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t* src, int srcLength, char* dst, int dstSize,
                        const char* defaultChar, BOOL* usedDefaultChar)
{
    if (src == nullptr || !KnownCodePage(codePage) || dstSize < 0 || (dst == nullptr && dstSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // As on Windows, UTF-8 has no default character to report.
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = srcLength < 0 ? TerminatedLength(src) : srcLength;
    if (length <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string narrow;
    bool usedDefault = false;
    for (int i = 0; i < length; ++i) {
        auto c = static_cast<char32_t>(src[i]);
        if (IsUtf8(codePage)) {
            EncodeUtf8(c, narrow);
        } else if (c <= 0xFF) {
            narrow += static_cast<char>(c);
        } else {
            narrow += (defaultChar != nullptr) ? *defaultChar : '?';
            usedDefault = true;
        }
    }
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (narrow.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dstSize == 0)
        return static_cast<int>(narrow.size());
    if (static_cast<int>(narrow.size()) > dstSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    narrow.copy(dst, narrow.size());
    return static_cast<int>(narrow.size());
}
