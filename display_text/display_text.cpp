#include "display_text/display_text.h"

#include <cstdio>

namespace {

void AppendByteEscape(std::string& out, unsigned char byte)
{
    switch (byte) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
    out += escaped;
}

bool IsEscapedCodePoint(char32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F
        || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4) and its code point, or 0 when
// the byte there does not start one: overlong forms, surrogates and values above U+10FFFF are not
// well formed.
size_t DecodeSequence(std::string_view text, size_t i, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(byte) || (k == 1 && (byte < low || byte > high)))
            return 0;
        code = (code << 6) | (byte & 0x3F);
    }
    return length;
}

} // namespace

std::string EscapeForDisplay(std::string_view utf8, LineFeeds lineFeeds)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            if (byte == '\n' && lineFeeds == LineFeeds::kKeep)
                out.push_back('\n');
            else if (byte < 0x20 || byte == 0x7F)
                AppendByteEscape(out, byte);
            else
                out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        char32_t code = 0;
        const size_t length = DecodeSequence(utf8, i, code);
        if (length == 0) {
            AppendByteEscape(out, byte);
            ++i;
        } else if (IsEscapedCodePoint(code)) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(code));
            out += escaped;
            i += length;
        } else {
            out.append(utf8.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string EscapeJsonForDisplay(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size();) {
        char32_t code = 0;
        const size_t length = static_cast<unsigned char>(json[i]) < 0x80 ? 0 : DecodeSequence(json, i, code);
        if (length != 0 && IsEscapedCodePoint(code)) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
            out += escaped;
            i += length;
        } else {
            const size_t step = length == 0 ? 1 : length;
            out.append(json.substr(i, step));
            i += step;
        }
    }
    return out;
}
