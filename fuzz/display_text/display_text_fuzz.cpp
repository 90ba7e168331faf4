// Fuzzes the display escaping with arbitrary bytes: the result is always valid UTF-8 and holds no
// C0, DEL, C1 or bidirectional control, whatever the input (kept line feeds aside).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "display_text/display_text.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Walks the result as UTF-8 (well-formedness is checked by lead and continuation bytes and by the
// decoded range) and rejects every code point the escaping must have removed.
void CheckShown(std::string_view shown, bool linesKept)
{
    for (size_t i = 0; i < shown.size();) {
        const auto lead = static_cast<unsigned char>(shown[i]);
        size_t length = lead < 0x80        ? 1
            : lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
        Check(length != 0 && i + length <= shown.size());
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(shown[i + k]);
            Check((byte & 0xC0) == 0x80);
            code = (code << 6) | (byte & 0x3F);
        }
        const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
        Check(code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF));
        Check(!(code < 0x20 && !(linesKept && code == '\n')));
        Check(code != 0x7F && !(code >= 0x80 && code <= 0x9F));
        Check(!(code >= 0x202A && code <= 0x202E) && !(code >= 0x2066 && code <= 0x2069));
        Check(code != 0x061C && code != 0x200E && code != 0x200F && code != 0x2028 && code != 0x2029);
        i += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckShown(EscapeForDisplay(input, LineFeeds::kEscape), false);
    CheckShown(EscapeForDisplay(input, LineFeeds::kKeep), true);
    return 0;
}
