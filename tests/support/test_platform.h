#pragma once
// Which platform a test program runs on, for the few cases where Windows (or Wine) and the Linux
// layer rightly differ. Each test that asks says what differs and what it checks there instead.
// Header only, so that the Windows suites need nothing else of the test support.

#ifdef _WIN32
#include <windows.h>
#endif

namespace rd_test {

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

// Under Wine rather than on Windows itself (always false on Linux).
inline bool UnderWine()
{
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace rd_test
