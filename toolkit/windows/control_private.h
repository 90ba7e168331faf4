#pragma once
// The Win32 backend's part of every control, beside the shared toolkit::ControlState.

#include <string>

#include "toolkit/controls/control_ui.h"
#include "toolkit/core/attribute_values.h"
#include "toolkit/core/control_state.h"

// Where the last layout put the control, its pointer state, and the native child window of
// edits and rich edits. UI thread.
struct ControlPrivate : toolkit::ControlState
{
    RECT pos {}; // from the last layout, window client coordinates
    bool hot = false; // the pointer is over it (buttons)
    bool pushed = false; // pressed and not yet released (buttons)
    HWND native = nullptr; // the native child window of edits and rich edits
    int nativeDpi = 0; // the DPI the rich edit's text sizes were set for
};
