#pragma once
// The ICCCM urgency hint (WM_HINTS' UrgencyHint) of a top-level window on X11, which task bars
// show as a flashing button. Qt's QWindow::alert asks a window manager for the EWMH "demands
// attention" state; the hint is the window's own property, kept whether or not a window manager
// runs, and the client clears it once the user came to the window. Nothing on other platforms
// (the offscreen one included). UI thread.

class QWidget;

namespace toolkit {

// Set on a top-level widget while this toolkit holds its urgency hint.
inline constexpr char kUrgentProperty[] = "rdUrgent";

// Sets or clears the hint on window's native window; false when there is no X11 window to set.
bool SetUrgencyHint(QWidget* window, bool urgent);

} // namespace toolkit
