#pragma once
// The system's DPI functions of the Win32 backend, loaded at run time: Windows 10 1607 added
// GetDpiForWindow and per-monitor awareness (v2, 1703), Windows 8.1 GetDpiForMonitor, and Wine
// has only some of them. Each answer falls back to an older function, and at last to the
// screen's logical pixels (the system DPI), which every Windows and Wine has. Any thread.

#include <windows.h>

namespace toolkit {

// Declares the process per-monitor DPI aware (v2, else v1, else system aware). The program's
// manifest declares it already (and the call then changes nothing); this makes a process without
// that manifest (the tests) behave as the program does.
void DeclareDpiAwareness();

// The DPI hwnd is drawn at: its monitor's for a per-monitor aware window, else the system's.
int WindowDpi(HWND hwnd);

// The DPI of the monitor that holds point (screen coordinates; the nearest when none does): a
// top-level window created there is drawn at it (per-monitor aware), else the system's.
int PointDpi(POINT point);

// The DPI the screen's device context converts points and twips with (LOGPIXELSY): the rich
// edit's font sizes are given in twips and drawn at this.
int ScreenDeviceDpi();

} // namespace toolkit
