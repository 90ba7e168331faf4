#pragma once
// What the session tests share: message texts that name their number, and a session window
// pointed at a zt-standin.

#include <string>
#include <vector>

#include "session/message_text.h"
#include "tests/support/recording_session_window.h"
#include "tests/support/zt_standin_process.h"
#include "toolkit/core/multi_language_string_store.h"

namespace session_test {

// Every message the worker writes reads "M<number>", so a line shows which message it is; the
// failure texts (200 on), their details (230 on) and the code's brackets (240, 241) too.
inline void LoadNumberedMessages()
{
    for (int number : {6, 8, 15, 16, 17, 18, 19, 26, 35, 50, 51, 52, 53, 55, 56, 57, 58, 75, 76})
        multi_language_string_store::Add(number, L"M" + std::to_wstring(number));
    for (int number = 200; number <= 241; ++number)
        multi_language_string_store::Add(number, L"M" + std::to_wstring(number));
}

inline void PointAt(SessionWindowSide& window, const ZtStandinProcess& standin)
{
    window.ztTokenPath = standin.TokenPath();
    window.ztPlanetPath = standin.PlanetPath();
    window.ztPort = standin.Port();
}

inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace session_test
