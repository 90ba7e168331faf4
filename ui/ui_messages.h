#pragma once
// Window messages the program's windows exchange among themselves.

#include "toolkit/window_messages.h"

// Posted by the language menu to the window of class "UIMainFrame" after the message table was
// reloaded; the frame forwards it to its page windows. wParam 0, lParam 0. Each window marks its
// root control for update, so that its skin texts are drawn again from the table, and returns 0.
constexpr UINT WM_LANGUAGE_CHANGED = WM_USER + 1;

// Posted by the chat page to its parent (the main frame) when a message from the peer arrived and
// none was signalled since the last AcknowledgeUnread; wParam 0, lParam 0. The frame marks the
// chat page option until the page is shown.
constexpr UINT WM_CHAT_UNREAD = WM_USER + 2;

// Sent to every top-level window once the program is to end, before any window is destroyed (the
// close button, the system close command, a close request or the end of the session from outside,
// a signal on Linux); the main frame passes it on to its pages. wParam 0, lParam 0. A page starts
// stopping its thread (sets its quit event), so that the thread's way out (the session worker
// leaving its networks) runs while the windows are taken down; its WM_DESTROY then waits for what
// is left. Returns 0. Sent more than once, it does nothing more.
constexpr UINT WM_PROGRAM_ENDING = WM_USER + 3;
