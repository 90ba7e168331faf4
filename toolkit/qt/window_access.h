#pragma once
// Toolkit-internal operations on windows, shared by the window class and the free functions.
// UI thread.

#include <QRect>

#include "toolkit/qt/window_record.h"
#include "toolkit/window_wnd.h"

namespace toolkit {

struct WindowAccess
{
    static void ClearHandle(CWindowWnd* object) { object->m_hWnd = nullptr; }
};

// Sets the Qt window flags from the record's styles (top-level windows only).
void ApplyWindowFlags(const RecordPtr& record);
void MaximizeWindow(const RecordPtr& record);
void RestoreWindow(const RecordPtr& record);
void StartMove(const RecordPtr& record, QPoint globalPoint);
// The screen that holds the window, else the primary screen.
QRect MonitorRect(const RecordPtr& record, bool workArea);
// Enter and Esc in a window that no control took: the default and cancel buttons.
bool HandleWindowKey(CPaintManagerUI* manager, int key);

} // namespace toolkit
