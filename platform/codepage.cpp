#include "platform/codepage.h"

#include <string>

// On this platform the OEM code page is taken as ISO 8859-1: every byte maps to the code point of
// the same value and back. The only OEM text the program converts is the ZeroTier node address,
// ten ASCII hexadecimal digits, which every OEM page maps the same way.

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; advances i; returns false for an invalid sequence (then i
// has advanced past the bad lead byte only).
bool DecodeUtf8(const unsigned char* s, int length, int& i, char32_t& out)
{
    unsigned char lead = s[i++];
    if (lead < 0x80) {
        out = lead;
        return true;
    }
    int extra;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        out = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        out = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        out = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (i + extra > length)
        return false;
    for (int k = 0; k < extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return false;
    }
    for (int k = 0; k < extra; ++k)
        out = (out << 6) | (s[i + k] & 0x3F);
    i += extra;
    return out >= minimum && out <= 0x10FFFF && !(out >= 0xD800 && out <= 0xDFFF);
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

bool KnownCodePage(UINT codePage) { return codePage == CP_UTF8 || codePage == CP_OEMCP || codePage == CP_ACP; }

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, wchar_t* dst, int dstSize)
{
    if (src == nullptr || !KnownCodePage(codePage) || dstSize < 0 || (dst == nullptr && dstSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = srcLength < 0 ? static_cast<int>(std::char_traits<char>::length(src)) + 1 : srcLength;
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    std::wstring wide;
    wide.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length;) {
        if (codePage != CP_UTF8) {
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
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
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
    int length = srcLength < 0 ? static_cast<int>(std::char_traits<wchar_t>::length(src)) + 1 : srcLength;
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string narrow;
    bool usedDefault = false;
    for (int i = 0; i < length; ++i) {
        auto c = static_cast<char32_t>(src[i]);
        if (codePage == CP_UTF8) {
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
    if (dstSize == 0)
        return static_cast<int>(narrow.size());
    if (static_cast<int>(narrow.size()) > dstSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    narrow.copy(dst, narrow.size());
    return static_cast<int>(narrow.size());
}
