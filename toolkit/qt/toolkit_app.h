#pragma once
// The toolkit's application object, message queue and message loops. UI thread unless noted.

#include <functional>

#include "toolkit/window_messages.h"

class QApplication;

namespace toolkit {

// Creates the application object on first use (the platform comes from QT_QPA_PLATFORM or the
// display). Later calls return it.
QApplication* EnsureApplication();
bool HasApplication(); // any thread

// Any thread: queues a message (hwnd null and WM_QUIT: the quit message) for the UI thread.
bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// UI thread: calls the window's HandleMessage now.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs a nested loop until done() holds or a quit message has arrived. Returns false when it
// ended for the quit message.
bool RunLoopUntil(const std::function<bool()>& done);
// The outermost loop: runs until the quit message; returns its exit code and consumes it.
int RunMessageLoop();
// Re-checks every running loop's condition (after a window went away).
void WakeLoops();
bool QuitPending();

// SIGTERM, SIGINT and SIGHUP post the quit message from then on.
void InstallQuitSignals();

} // namespace toolkit
