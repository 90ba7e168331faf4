#pragma once
// Window messages the program's windows exchange among themselves.

#include "toolkit/window_messages.h"

// Posted by the language menu to the window of class "UIMainFrame" after the message table was
// reloaded; the frame forwards it to its page windows. wParam 0, lParam 0. Each window marks its
// root control for update, so that its skin texts are drawn again from the table, and returns 0.
constexpr UINT WM_LANGUAGE_CHANGED = WM_USER + 1;
