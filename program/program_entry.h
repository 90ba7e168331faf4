#pragma once
// The program entry: start-up in its fixed order, the message loop, and the one shutdown that
// every way out of the loop runs. UI thread (the process's main thread).

#include "platform/win_types.h"

// Start-up: language index from the settings file, toolkit instance and resource folder (beside
// the executable, else the installed data folder; without either it says on stderr where it
// looked and returns 1), message table, single-instance check. A second instance shows message 42 in a 400 x 250 modal
// dialog and returns 0. Otherwise the main frame (CreateMainFrame) is created, centred and shown inside the networking
// environment, and the message loop runs. However the loop ends (the frame's close button, the system close command on
// any window, SIGTERM/SIGINT/SIGHUP), every window still open is then destroyed, so that each page window stops its
// thread (the session worker leaves its networks) before the networking environment ends; a session worker that
// outlived its stop's deadline ends with the process at once, after its networks were left for it. Returns 0 on every
// other path.
int ProgramEntry(HINSTANCE hInstance);

// The shutdown half on its own: destroys every top-level window that still exists (owned and
// child windows with them) and handles what their destruction left behind.
void DestroyRemainingWindows();
