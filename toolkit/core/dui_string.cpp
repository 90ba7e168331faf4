#include "toolkit/core/dui_string.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

int CDuiString::Format(const wchar_t* format, ...)
{
    text_.clear();
    if (format == nullptr)
        return 0;
    // vswprintf reports only failure when the buffer is short, so grow until the text fits.
    std::vector<wchar_t> buffer(256);
    for (int attempt = 0; attempt < 16; ++attempt) {
        va_list args;
        va_start(args, format);
        int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (written >= 0) {
            text_.assign(buffer.data(), static_cast<size_t>(written));
            return written;
        }
        if (buffer.size() > (1u << 24))
            break;
        buffer.resize(buffer.size() * 4);
    }
    return 0;
}
