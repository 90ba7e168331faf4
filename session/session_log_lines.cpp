#include "session/session_log_lines.h"

#include "platform/text_conversion.h"

SessionLogLines::Formatted SessionLogLines::Add(const std::wstring& text, bool error, const std::wstring& time)
{
    Formatted out;
    std::wstring kept;
    const wchar_t* marker = error ? kErrorMarker : kInformationMarker;
    if (!atLineStart_ && error != lineIsError_ && !text.empty()) {
        kept += marker;
        lineIsError_ = error;
    }
    for (wchar_t c : text) {
        if (atLineStart_) {
            out.shown += time + L" ";
            kept += time + L" " + marker;
            lineIsError_ = error;
            atLineStart_ = false;
        }
        out.shown += c;
        kept += c;
        if (c == L'\n')
            atLineStart_ = true;
    }
    out.kept = Utf8FromWide(kept);
    return out;
}
