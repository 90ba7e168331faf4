#include "toolkit/core/dui_string.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Wide formats are written the Windows way: "%s" and "%c" take wide arguments, "%hs"/"%S" and
// "%hc"/"%C" narrow ones. The C library reads "%s" in a wide format as a narrow string, so the
// format is rewritten to the explicit forms ("%ls", "%s") that both read the same way.
std::wstring PortableWideFormat(const wchar_t* format)
{
    std::wstring out;
    for (const wchar_t* p = format; *p != L'\0'; ++p) {
        out += *p;
        if (*p != L'%')
            continue;
        if (p[1] == L'%') {
            out += *++p;
            continue;
        }
        // Flags, width, precision.
        while (p[1] != L'\0' && std::wcschr(L"-+ #0123456789.*", p[1]) != nullptr)
            out += *++p;
        bool narrow = false;
        bool wide = false;
        if (p[1] == L'h' && (p[2] == L's' || p[2] == L'c')) {
            narrow = true;
            ++p;
        } else if ((p[1] == L'l' || p[1] == L'w') && (p[2] == L's' || p[2] == L'c')) {
            wide = true;
            ++p;
        }
        wchar_t conversion = p[1];
        if (conversion == L'\0')
            break;
        ++p;
        if (conversion == L'S' || conversion == L'C') {
            out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(conversion)));
        } else if (conversion == L's' || conversion == L'c') {
            if (!narrow || wide)
                out += L'l';
            out += conversion;
        } else {
            out += conversion;
        }
    }
    return out;
}

} // namespace

int CDuiString::Format(const wchar_t* format, ...)
{
    text_.clear();
    if (format == nullptr)
        return 0;
    const std::wstring portable = PortableWideFormat(format);
    // When the buffer is short, glibc's vswprintf reports only failure while MinGW's returns the
    // length the text needs (having written part of it): grow until the text fits either way.
    std::vector<wchar_t> buffer(256);
    for (int attempt = 0; attempt < 16; ++attempt) {
        va_list args;
        va_start(args, format);
        int written = std::vswprintf(buffer.data(), buffer.size(), portable.c_str(), args);
        va_end(args);
        if (written >= 0 && static_cast<size_t>(written) < buffer.size()) {
            text_.assign(buffer.data(), static_cast<size_t>(written));
            return written;
        }
        if (buffer.size() > (1u << 24))
            break;
        const size_t needed = written >= 0 ? static_cast<size_t>(written) + 1 : 0;
        buffer.resize(std::max(needed, buffer.size() * 4));
    }
    return 0;
}
