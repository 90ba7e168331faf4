#pragma once
// SessionLogLines: turns the session log's appends into what the log box shows and what the log
// file keeps. Both begin every line with the local time at which it was logged ("HH:MM:SS "); the
// kept text also marks each line's colour by its severity, "[info] " (the information colour) or
// "[error] " (the error colour), and keeps it as UTF-8 with "\n" line ends. An append may
// continue a line that an earlier one began: only a new line gets the time, and a continuation
// in another severity gets its own marker where it begins. One thread (the session window's UI thread), one object per
// log.

#include <string>

class SessionLogLines
{
public:
    static constexpr wchar_t kInformationMarker[] = L"[info] ";
    static constexpr wchar_t kErrorMarker[] = L"[error] ";

    struct Formatted
    {
        std::wstring shown; // for the log box
        std::string kept; // for the file, Save log and Copy log
    };

    // text: the append as the worker gave it; error: its severity is the error one; time: "HH:MM:SS".
    Formatted Add(const std::wstring& text, bool error, const std::wstring& time);

private:
    bool atLineStart_ = true; // nothing yet, or the last append ended with a line feed
    bool lineIsError_ = false; // the severity of the line's last marker
};
