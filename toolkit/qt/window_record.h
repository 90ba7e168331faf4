#pragma once
// The toolkit's record of one native window and the process-wide registry of handles.
// Registry: any thread (lookups under its lock). Record fields: UI thread only, except hwnd.

#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/qt/native_window.h"
#include "toolkit/window_messages.h"

class CWindowWnd;
class CPaintManagerUI;

namespace toolkit {

class NativeWindow;

struct WindowRecord
{
    HWND hwnd = nullptr;
    CWindowWnd* object = nullptr; // null once the object let go of the window
    QPointer<NativeWindow> widget;
    std::wstring className;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT classStyle = 0;
    HWND parent = nullptr; // child windows
    HWND owner = nullptr; // owned top-level windows
    bool destroying = false;
    bool inputEnabled = true;
    bool popup = false;
    bool zoomed = false;
    QRect normalGeometry;
    UINT closeCode = 0;
    std::optional<QRegion> region;
    CPaintManagerUI* manager = nullptr;
    bool dragging = false;
    QPoint dragOffset;
    std::map<UINT_PTR, int> timers; // SetTimer's number -> the widget's Qt timer
};

using RecordPtr = std::shared_ptr<WindowRecord>;

namespace registry {
    HWND Add(const RecordPtr& record);
    RecordPtr Find(HWND hwnd); // null when not a window
    void Remove(HWND hwnd);
    std::vector<RecordPtr> All(); // in creation order
    bool Exists(HWND hwnd);
} // namespace registry

// The record of the nearest window at or around a widget; null outside toolkit windows.
RecordPtr RecordOfWidget(const QWidget* widget);
// True when input to the window (or a window it sits in) is blocked by a modal show.
bool InputBlocked(const RecordPtr& record);

} // namespace toolkit
