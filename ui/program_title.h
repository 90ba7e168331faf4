#pragma once
// The title a task bar and the window manager show for the program's windows: "Remote Diagnostic"
// in the language in use (message 120). The windows keep their own window names for the system;
// the title is set right after creation and again after a language switch. UI thread.

#include "toolkit/window_wnd.h"

constexpr int kProgramTitleMessage = 120;

// Sets window's title to the program's name; leaves it as it is when the message table has none.
void ShowProgramTitle(HWND window);
