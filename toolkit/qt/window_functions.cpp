// The free window functions, the handle registry and the native window's event translation.

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QScreen>
#include <QThread>
#include <QTimerEvent>
#include <QWindow>

#include <algorithm>
#include <map>
#include <mutex>

#include "toolkit/qt/native_window.h"
#include "toolkit/qt/toolkit_app.h"
#include "toolkit/qt/window_access.h"
#include "toolkit/qt/window_record.h"
#include "toolkit/qt/x11_urgency.h"
#include "toolkit/window_wnd.h"

namespace toolkit {
namespace registry {
    namespace {
        std::mutex g_mutex;
        std::map<uintptr_t, RecordPtr> g_records;
        uintptr_t g_next = 0x10000;
    } // namespace

    HWND Add(const RecordPtr& record)
    {
        std::lock_guard lock(g_mutex);
        g_next += 0x10;
        record->hwnd = reinterpret_cast<HWND>(g_next);
        g_records[g_next] = record;
        return record->hwnd;
    }

    RecordPtr Find(HWND hwnd)
    {
        if (hwnd == nullptr)
            return nullptr;
        std::lock_guard lock(g_mutex);
        auto it = g_records.find(reinterpret_cast<uintptr_t>(hwnd));
        return it == g_records.end() ? nullptr : it->second;
    }

    void Remove(HWND hwnd)
    {
        std::lock_guard lock(g_mutex);
        g_records.erase(reinterpret_cast<uintptr_t>(hwnd));
    }

    std::vector<RecordPtr> All()
    {
        std::lock_guard lock(g_mutex);
        std::vector<RecordPtr> all;
        all.reserve(g_records.size());
        for (auto& [id, record] : g_records)
            all.push_back(record);
        return all;
    }

    bool Exists(HWND hwnd)
    {
        if (hwnd == nullptr)
            return false;
        std::lock_guard lock(g_mutex);
        return g_records.count(reinterpret_cast<uintptr_t>(hwnd)) != 0;
    }
} // namespace registry

RecordPtr RecordOfWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* native = dynamic_cast<const NativeWindow*>(w)) {
            if (native->Handle() != nullptr)
                return registry::Find(native->Handle());
            return nullptr;
        }
    }
    return nullptr;
}

bool InputBlocked(const RecordPtr& record)
{
    for (RecordPtr r = record; r; r = registry::Find(r->parent)) {
        if (!r->inputEnabled)
            return true;
        if (!r->parent)
            break;
    }
    return false;
}

QRect MonitorRect(const RecordPtr& record, bool workArea)
{
    QScreen* screen = nullptr;
    if (record && record->widget)
        screen = record->widget->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QRect(0, 0, 1024, 768);
    return workArea ? screen->availableGeometry() : screen->geometry();
}

void ApplyWindowFlags(const RecordPtr& record)
{
    NativeWindow* w = record->widget;
    if (w == nullptr || (record->style & WS_CHILD) != 0)
        return;
    Qt::WindowFlags flags = Qt::Window;
    if (record->popup)
        flags = Qt::Popup;
    else if ((record->exStyle & WS_EX_TOOLWINDOW) != 0)
        flags = Qt::Tool;
    if ((record->style & WS_CAPTION) != WS_CAPTION || record->popup)
        flags |= Qt::FramelessWindowHint;
    if ((record->exStyle & WS_EX_TOPMOST) != 0)
        flags |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() == flags)
        return;
    const bool visible = w->isVisible();
    w->setWindowFlags(flags);
    if (visible)
        w->show();
}

void MaximizeWindow(const RecordPtr& record)
{
    NativeWindow* w = record->widget;
    if (w == nullptr || record->zoomed)
        return;
    const QRect monitor = MonitorRect(record, false);
    MINMAXINFO info;
    info.ptMaxPosition = {0, 0};
    info.ptMaxSize = {monitor.width(), monitor.height()};
    info.ptMaxTrackSize = info.ptMaxSize;
    Send(record->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (!registry::Exists(record->hwnd))
        return;
    record->normalGeometry = w->geometry();
    record->zoomed = true;
    w->setGeometry(monitor.x() + info.ptMaxPosition.x, monitor.y() + info.ptMaxPosition.y, info.ptMaxSize.x,
                   info.ptMaxSize.y);
    if (!w->isVisible())
        w->show();
}

void RestoreWindow(const RecordPtr& record)
{
    NativeWindow* w = record->widget;
    if (w == nullptr)
        return;
    if (w->isMinimized())
        w->showNormal();
    if (record->zoomed) {
        record->zoomed = false;
        w->setGeometry(record->normalGeometry);
    }
}

void StartMove(const RecordPtr& record, QPoint globalPoint)
{
    NativeWindow* w = record->widget;
    if (w == nullptr || record->zoomed)
        return;
    if (w->isWindow() && w->windowHandle() != nullptr && w->windowHandle()->startSystemMove())
        return;
    // No window manager to move it: follow the mouse until the button is released.
    const QPoint origin = w->isWindow() ? w->pos() : w->mapToGlobal(QPoint(0, 0));
    record->dragOffset = globalPoint - origin;
    record->dragging = true;
    w->grabMouse();
}

NativeWindow::NativeWindow(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , hwnd_(hwnd)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setProperty("rdWindow", true);
}

bool NativeWindow::event(QEvent* e)
{
    HWND hwnd = hwnd_;
    if (hwnd == nullptr)
        return QWidget::event(e);
    switch (e->type()) {
    case QEvent::Resize: {
        bool result = QWidget::event(e);
        auto record = registry::Find(hwnd);
        if (!record)
            return result;
        WPARAM kind = record->zoomed ? SIZE_MAXIMIZED : (isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED);
        Send(hwnd, WM_NCCALCSIZE, FALSE, 0);
        Send(hwnd, WM_SIZE, kind, MAKELPARAM(width(), height()));
        return result;
    }
    case QEvent::Move: {
        bool result = QWidget::event(e);
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(x(), y()));
        return result;
    }
    case QEvent::WindowStateChange: {
        bool result = QWidget::event(e);
        if (isMinimized())
            Send(hwnd, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(width(), height()));
        return result;
    }
    case QEvent::Close:
        // The window manager's close (and Qt closing a pop-up) is the system close command; the
        // window goes away only when its handler destroys it.
        e->ignore();
        Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::WindowActivate:
        // The user came to the window: the attention FlashWindowEx asked for is over.
        if (property(kUrgentProperty).toBool()) {
            SetUrgencyHint(this, false);
            setProperty(kUrgentProperty, false);
        }
        Send(hwnd, WM_NCACTIVATE, TRUE, 0);
        Send(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        return QWidget::event(e);
    case QEvent::WindowDeactivate:
        Send(hwnd, WM_NCACTIVATE, FALSE, 0);
        Send(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        return QWidget::event(e);
    case QEvent::Show: {
        bool result = QWidget::event(e);
        Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        Send(hwnd, WM_NCPAINT, 1, 0);
        return result;
    }
    case QEvent::Hide: {
        bool result = QWidget::event(e);
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        return result;
    }
    case QEvent::Timer: {
        const int qtTimer = static_cast<QTimerEvent*>(e)->timerId();
        auto record = registry::Find(hwnd);
        if (record)
            for (const auto& [id, running] : record->timers)
                if (running == qtTimer) {
                    Send(hwnd, WM_TIMER, id, 0);
                    return true;
                }
        return QWidget::event(e);
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        auto record = registry::Find(hwnd);
        if (record && record->manager != nullptr && ke->modifiers() == Qt::NoModifier
            && HandleWindowKey(record->manager, ke->key()))
            return true;
        // In a pop-up menu the arrow keys go through the items as Tab does.
        if (record && record->popup && (ke->key() == Qt::Key_Down || ke->key() == Qt::Key_Up)) {
            focusNextPrevChild(ke->key() == Qt::Key_Down);
            return true;
        }
        return QWidget::event(e);
    }
    default:
        return QWidget::event(e);
    }
}

} // namespace toolkit

using namespace toolkit;

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Post(hWnd, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsUIThread()) {
        Post(hWnd, msg, wParam, lParam);
        return 0;
    }
    if (msg == WM_QUIT && hWnd == nullptr) {
        Post(nullptr, WM_QUIT, wParam, 0);
        return 0;
    }
    return Send(hWnd, msg, wParam, lParam);
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    RecordPtr record = registry::Find(hWnd);
    if (!record || !record->widget || lpTimerFunc != nullptr || !IsUIThread())
        return 0;
    if (auto it = record->timers.find(nIDEvent); it != record->timers.end())
        record->widget->killTimer(it->second);
    const int qtTimer = record->widget->startTimer(static_cast<int>(std::max(uElapse, USER_TIMER_MINIMUM)));
    if (qtTimer == 0) {
        record->timers.erase(nIDEvent);
        return 0;
    }
    record->timers[nIDEvent] = qtTimer;
    return nIDEvent != 0 ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    RecordPtr record = registry::Find(hWnd);
    if (!record || !IsUIThread())
        return FALSE;
    auto it = record->timers.find(uIDEvent);
    if (it == record->timers.end())
        return FALSE;
    if (record->widget)
        record->widget->killTimer(it->second);
    record->timers.erase(it);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    EnsureApplication();
    Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL IsUIThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

BOOL IsWindow(HWND hWnd)
{
    return registry::Exists(hWnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    auto r = registry::Find(hWnd);
    return r && r->widget && r->widget->isVisible() ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    auto r = registry::Find(hWnd);
    return r && r->inputEnabled ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    auto r = registry::Find(hWnd);
    if (!r)
        return FALSE;
    const BOOL wasDisabled = r->inputEnabled ? FALSE : TRUE;
    r->inputEnabled = enable != FALSE;
    if (r->object != nullptr)
        r->object->HandleMessage(WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hWnd)
{
    auto r = registry::Find(hWnd);
    return r && r->widget && r->widget->isMinimized() ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd)
{
    auto r = registry::Find(hWnd);
    return r && r->zoomed ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, int command)
{
    auto r = registry::Find(hWnd);
    if (!r || !r->widget)
        return FALSE;
    NativeWindow* w = r->widget;
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        w->showMinimized();
        break;
    case SW_MAXIMIZE:
        MaximizeWindow(r);
        break;
    case SW_RESTORE:
        RestoreWindow(r);
        w->show();
        break;
    default: {
        ApplyWindowFlags(r);
        const bool activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && (r->style & WS_CHILD) == 0;
        w->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        if (r->owner && w->isWindow()) {
            auto owner = registry::Find(r->owner);
            if (owner && owner->widget) {
                w->winId();
                if (w->windowHandle() && owner->widget->windowHandle())
                    w->windowHandle()->setTransientParent(owner->widget->windowHandle());
            }
        }
        w->show();
        // The offscreen platform has no stacking or activation to ask for.
        static const bool kStacking = QGuiApplication::platformName() != QStringLiteral("offscreen");
        if (activate && w->isWindow() && kStacking) {
            w->raise();
            w->activateWindow();
        } else if (!w->isWindow()) {
            w->raise();
        }
        break;
    }
    }
    if (command == SW_HIDE)
        r->style &= ~WS_VISIBLE;
    else
        r->style |= WS_VISIBLE;
    return wasVisible;
}

namespace {
void CollectTree(const RecordPtr& root, std::vector<RecordPtr>& out)
{
    out.push_back(root);
    for (auto& r : registry::All())
        if (r->parent == root->hwnd && !r->destroying) {
            r->destroying = true;
            CollectTree(r, out);
        }
}
} // namespace

BOOL DestroyWindow(HWND hWnd)
{
    auto record = registry::Find(hWnd);
    if (!record || record->destroying)
        return FALSE;
    // Owned windows go first, as their owner's life bounds theirs.
    for (auto& r : registry::All())
        if (r->owner == hWnd)
            DestroyWindow(r->hwnd);
    record->destroying = true;
    std::vector<RecordPtr> tree;
    CollectTree(record, tree);
    for (auto& r : tree)
        for (auto& owned : registry::All())
            if (owned->owner == r->hwnd && r != record)
                DestroyWindow(owned->hwnd);
    // WM_DESTROY parent first, then the final messages children first.
    for (auto& r : tree) {
        if (r->dragging && r->widget) {
            r->dragging = false;
            r->widget->releaseMouse();
        }
        Send(r->hwnd, WM_DESTROY, 0, 0);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        RecordPtr r = *it;
        Send(r->hwnd, WM_NCDESTROY, 0, 0);
        registry::Remove(r->hwnd);
        if (r->widget) {
            r->widget->Detach();
            r->widget->hide();
        }
        CWindowWnd* object = r->object;
        r->object = nullptr;
        if (object != nullptr) {
            WindowAccess::ClearHandle(object);
            object->OnFinalMessage(r->hwnd);
        }
    }
    if (record->widget)
        record->widget->deleteLater();
    WakeLoops();
    return TRUE;
}

HWND GetParent(HWND hWnd)
{
    auto r = registry::Find(hWnd);
    if (!r)
        return nullptr;
    return r->parent ? r->parent : r->owner;
}

HWND GetWindowOwner(HWND hWnd)
{
    auto r = registry::Find(hWnd);
    return r ? r->owner : nullptr;
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    for (auto& r : registry::All()) {
        if (r->destroying)
            continue;
        if (className != nullptr && r->className != className)
            continue;
        if (windowName != nullptr && r->title != windowName)
            continue;
        return r->hwnd;
    }
    return nullptr;
}

BOOL EnumWindows(BOOL (*callback)(HWND, LPARAM), LPARAM lParam)
{
    for (auto& r : registry::All()) {
        if (r->parent != nullptr || r->destroying || !registry::Exists(r->hwnd))
            continue;
        if (!callback(r->hwnd, lParam))
            return FALSE;
    }
    return TRUE;
}

LONG GetWindowLong(HWND hWnd, int index)
{
    auto r = registry::Find(hWnd);
    if (!r)
        return 0;
    if (index == GWL_STYLE)
        return static_cast<LONG>(r->style);
    if (index == GWL_EXSTYLE)
        return static_cast<LONG>(r->exStyle);
    return 0;
}

LONG SetWindowLong(HWND hWnd, int index, LONG value)
{
    auto r = registry::Find(hWnd);
    if (!r)
        return 0;
    LONG previous = 0;
    if (index == GWL_STYLE) {
        previous = static_cast<LONG>(r->style);
        r->style = static_cast<DWORD>(value);
    } else if (index == GWL_EXSTYLE) {
        previous = static_cast<LONG>(r->exStyle);
        r->exStyle = static_cast<DWORD>(value);
    } else {
        return 0;
    }
    ApplyWindowFlags(r);
    return previous;
}

BOOL GetClientRect(HWND hWnd, RECT* rect)
{
    auto r = registry::Find(hWnd);
    if (!r || !r->widget || rect == nullptr)
        return FALSE;
    *rect = {0, 0, r->widget->width(), r->widget->height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, RECT* rect)
{
    auto r = registry::Find(hWnd);
    if (!r || !r->widget || rect == nullptr)
        return FALSE;
    const QPoint origin = r->widget->mapToGlobal(QPoint(0, 0));
    *rect = {origin.x(), origin.y(), origin.x() + r->widget->width(), origin.y() + r->widget->height()};
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* point)
{
    auto r = registry::Find(hWnd);
    if (!r || !r->widget || point == nullptr)
        return FALSE;
    const QPoint p = r->widget->mapFromGlobal(QPoint(point->x, point->y));
    *point = {p.x(), p.y()};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* point)
{
    auto r = registry::Find(hWnd);
    if (!r || !r->widget || point == nullptr)
        return FALSE;
    const QPoint p = r->widget->mapToGlobal(QPoint(point->x, point->y));
    *point = {p.x(), p.y()};
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL)
{
    auto r = registry::Find(hWnd);
    if (!r || !r->widget)
        return FALSE;
    r->widget->setGeometry(x, y, width, height);
    return TRUE;
}

BOOL SetWindowText(HWND hWnd, LPCWSTR text)
{
    auto r = registry::Find(hWnd);
    if (!r)
        return FALSE;
    r->title = text != nullptr ? text : L"";
    if (r->widget)
        r->widget->setWindowTitle(QString::fromStdWString(r->title));
    return TRUE;
}

HMONITOR MonitorFromWindow(HWND hWnd, DWORD flags)
{
    auto r = registry::Find(hWnd);
    QScreen* screen = r && r->widget ? r->widget->screen() : nullptr;
    if (screen == nullptr && flags != MONITOR_DEFAULTTONULL)
        screen = QGuiApplication::primaryScreen();
    return reinterpret_cast<HMONITOR>(screen);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    if (monitor == nullptr || info == nullptr)
        return FALSE;
    auto* screen = reinterpret_cast<QScreen*>(monitor);
    bool known = false;
    for (QScreen* s : QGuiApplication::screens())
        known = known || s == screen;
    if (!known)
        return FALSE;
    const QRect g = screen->geometry();
    const QRect a = screen->availableGeometry();
    info->rcMonitor = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    info->rcWork = {a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
    info->dwFlags = screen == QGuiApplication::primaryScreen() ? 1u : 0u;
    return TRUE;
}

struct RegionObject
{
    QRegion region;
};

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return new RegionObject {QRegion(left, top, right - left, bottom - top)};
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ellipseWidth / 2.0, ellipseHeight / 2.0);
    return new RegionObject {QRegion(path.toFillPolygon().toPolygon())};
}

int SetWindowRgn(HWND hWnd, HRGN region, BOOL redraw)
{
    auto r = registry::Find(hWnd);
    if (!r || !r->widget) {
        delete region;
        return 0;
    }
    if (region == nullptr) {
        r->region.reset();
        r->widget->clearMask();
    } else {
        r->region = region->region;
        r->widget->setMask(region->region);
        delete region;
    }
    if (redraw)
        r->widget->update();
    return 1;
}

BOOL DeleteObject(HGDIOBJ object)
{
    delete static_cast<RegionObject*>(object);
    return TRUE;
}
