// CWindowWnd in the Qt backend: a window record over a QWidget (qt/window_record.h); creation,
// the modal loop and the default handling of the messages the program relies on.
#include "toolkit/window_wnd.h"

#include <QApplication>
#include <QScreen>

#include "toolkit/qt/native_window.h"
#include "toolkit/qt/toolkit_app.h"
#include "toolkit/qt/window_access.h"
#include "toolkit/qt/window_record.h"

using namespace toolkit;

namespace {
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 300;

// Climbs the parent links to the window that has none. Ends in null if a parent on the way is no
// longer registered.
RecordPtr TopLevelOf(RecordPtr record)
{
    while (record && record->parent)
        record = registry::Find(record->parent);
    return record;
}
} // namespace

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd()
{
    // The object goes before its window: the window goes too, without calls into this object.
    if (m_hWnd != nullptr) {
        // Clearing the record's object first makes DestroyWindow skip OnFinalMessage. The derived
        // part of this object is already gone here, so a virtual call could not reach its
        // override.
        if (auto record = registry::Find(m_hWnd))
            record->object = nullptr;
        HWND hwnd = m_hWnd;
        m_hWnd = nullptr;
        ::DestroyWindow(hwnd);
    }
}

// Creates the record, then the widget, then lets the object accept or refuse through WM_CREATE.
// Returns null if the object already has a window, if a child window has no valid parent, or if
// the window did not survive WM_CREATE.
HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx, int cy,
                        HMENU)
{
    EnsureApplication();
    if (m_hWnd != nullptr)
        return nullptr;
    auto record = std::make_shared<WindowRecord>();
    record->object = this;
    record->className = GetWindowClassName() != nullptr ? GetWindowClassName() : L"";
    record->title = pstrName != nullptr ? pstrName : L"";
    record->style = dwStyle;
    record->exStyle = dwExStyle;
    record->classStyle = GetClassStyle();

    RecordPtr parentRecord = registry::Find(hwndParent);
    QWidget* parentWidget = nullptr;
    // The same argument means two things: with WS_CHILD it is the parent the window sits in,
    // otherwise the top-level window around it becomes the owner.
    if (parentRecord && (dwStyle & WS_CHILD) != 0) {
        record->parent = parentRecord->hwnd;
        parentWidget = parentRecord->widget;
    } else if (parentRecord) {
        record->owner = TopLevelOf(parentRecord)->hwnd;
    } else if ((dwStyle & WS_CHILD) != 0) {
        return nullptr; // a child window needs a parent
    }

    // Registration comes first because the widget is built with its handle.
    HWND hwnd = registry::Add(record);
    auto* widget = new NativeWindow(hwnd, parentWidget, parentWidget != nullptr ? Qt::Widget : Qt::Window);
    record->widget = widget;
    widget->setWindowTitle(QString::fromStdWString(record->title));
    ApplyWindowFlags(record);
    const int width = cx == CW_USEDEFAULT ? kDefaultWidth : cx;
    const int height = cy == CW_USEDEFAULT ? kDefaultHeight : cy;
    widget->resize(width, height);
    widget->move(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y);
    // Set before WM_CREATE is sent, so the handler can already use the window through this object.
    m_hWnd = hwnd;

    CREATESTRUCT cs;
    cs.hwndParent = hwndParent;
    // The size passed on is the resolved one, so CW_USEDEFAULT arrives as 400 by 300. The position
    // is passed as the caller gave it.
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = pstrName;
    cs.lpszClass = GetWindowClassName();
    cs.dwExStyle = dwExStyle;
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    // The handler may have destroyed the window without returning -1, and the object may have gone
    // with it. From here on only the local handle and record are used.
    if (!registry::Exists(hwnd))
        return nullptr;
    // Reads the style from the record, not the argument, since the WM_CREATE handler may have
    // changed it.
    if ((record->style & WS_VISIBLE) != 0)
        ::ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

UINT CWindowWnd::ShowModal()
{
    // The handle and record are copied because the object may be deleted while the loop runs; no
    // member is used after this.
    HWND hwnd = m_hWnd;
    RecordPtr record = registry::Find(hwnd);
    if (!record)
        return 0;
    HWND owner = record->owner;
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    // Only an owner that this call disabled is enabled again. With nested modal shows, the inner
    // one leaves the outer one's block in place.
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    // The loop ends when the window is destroyed, not when it is hidden. A quit message ends it
    // early, and the result is then 0.
    const bool ended = RunLoopUntil([hwnd] { return !registry::Exists(hwnd); });
    if (ownerWasEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        auto ownerRecord = registry::Find(owner);
        if (ownerRecord && ownerRecord->widget && ownerRecord->widget->isVisible())
            ownerRecord->widget->activateWindow();
    }
    // record outlives the object: the close code stays readable after the final message.
    return ended ? record->closeCode : 0;
}

void CWindowWnd::DestroyAtOnce(HWND hwnd)
{
    // Qt takes a window down at once; there is no hiding to skip.
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
}

void CWindowWnd::CenterWindow()
{
    RecordPtr record = registry::Find(m_hWnd);
    if (!record || !record->widget)
        return;
    QWidget* w = record->widget;
    QRect area;
    if (record->parent) {
        auto parent = registry::Find(record->parent);
        // Child positions are relative to the parent, so the area starts at (0, 0) and no monitor
        // limits apply.
        if (parent && parent->widget)
            area = QRect(QPoint(0, 0), parent->widget->size());
    } else {
        QRect work = MonitorRect(record, true);
        area = work;
        // Centres on the owner, frame included, if it can be seen, otherwise on the work area.
        if (auto owner = registry::Find(record->owner);
            owner && owner->widget && owner->widget->isVisible() && !owner->widget->isMinimized())
            area = owner->widget->frameGeometry();
        QRect target(QPoint(0, 0), w->size());
        target.moveCenter(area.center());
        // Keep the window on its monitor's work area.
        if (target.right() > work.right())
            target.moveRight(work.right());
        if (target.bottom() > work.bottom())
            target.moveBottom(work.bottom());
        // Left and top are corrected last so that they win when the window is too large. With a
        // work area from 0 to 999 and a width of 1200, the right-edge step puts the left at -200
        // and this one brings it back to 0.
        if (target.left() < work.left())
            target.moveLeft(work.left());
        if (target.top() < work.top())
            target.moveTop(work.top());
        w->move(target.topLeft());
        return;
    }
    QRect target(QPoint(0, 0), w->size());
    target.moveCenter(area.center());
    w->move(target.topLeft());
}

// A negative size keeps the current one: (-1, 200) on a 400 by 300 window gives 400 by 200.
void CWindowWnd::ResizeClient(int cx, int cy)
{
    RecordPtr record = registry::Find(m_hWnd);
    if (!record || !record->widget)
        return;
    QWidget* w = record->widget;
    w->resize(cx < 0 ? w->width() : cx, cy < 0 ? w->height() : cy);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    RecordPtr record = registry::Find(m_hWnd);
    switch (uMsg) {
    // This may end in OnFinalMessage deleting the object, so nothing touches a member afterwards.
    case WM_CLOSE:
        ::DestroyWindow(m_hWnd);
        return 0;
    case WM_SYSCOMMAND:
        if (!record)
            return 0;
        // The low four bits are not part of the command and are masked off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Closing goes through a WM_CLOSE message of its own, so a window that handles
            // WM_CLOSE itself can stay open.
            return SendMessage(WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
            if (record->widget)
                record->widget->showMinimized();
            return 0;
        case SC_MAXIMIZE:
            MaximizeWindow(record);
            return 0;
        case SC_RESTORE:
            RestoreWindow(record);
            return 0;
        default:
            return 0;
        }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_NCACTIVATE:
        return TRUE;
    // A press on the caption starts a move. The point is in screen coordinates and may be negative
    // on a monitor left of or above the primary one, which the signed macros preserve.
    case WM_NCLBUTTONDOWN:
        if (record && static_cast<LRESULT>(wParam) == HTCAPTION)
            StartMove(record, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    // Double-clicking the caption toggles between maximised and normal, but only for windows with
    // WS_MAXIMIZEBOX.
    case WM_NCLBUTTONDBLCLK:
        if (record && static_cast<LRESULT>(wParam) == HTCAPTION && (record->style & WS_MAXIMIZEBOX) != 0) {
            if (record->zoomed)
                RestoreWindow(record);
            else
                MaximizeWindow(record);
        }
        return 0;
    // For WM_CREATE this 0 means accepted, as Create gives up only on -1.
    default:
        return 0;
    }
}
