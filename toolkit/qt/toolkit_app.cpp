#include "toolkit/qt/toolkit_app.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/accessible_controls.h"
#include "toolkit/qt/native_window.h"
#include "toolkit/qt/posted_call.h"
#include "toolkit/qt/window_record.h"
#include "toolkit/window_wnd.h"

namespace toolkit {
namespace {

    // One event type for posted window messages and the quit message, so both keep posting order.
    const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x2A1);

    struct PostedMessage : QEvent
    {
        PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l)
            : QEvent(kPostedMessage)
            , hwnd(h)
            , msg(m)
            , wParam(w)
            , lParam(l)
        {
        }
        // Null only for WM_QUIT; Post refuses other messages without a window.
        HWND hwnd;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    // Points to a QEventLoop on the stack of the function that runs it, so the entry has to leave
    // g_loops before that function returns.
    struct LoopEntry
    {
        QEventLoop* loop;
        std::function<bool()> done;
    };

    std::vector<LoopEntry> g_loops;
    // Stays set while loops unwind, so that a wait started meanwhile returns at once;
    // RunMessageLoop clears it when no loop is left.
    bool g_quitPending = false;
    int g_exitCode = 0;
    // Atomic because Post may ask for the application from another thread.
    std::atomic<QApplication*> g_app {nullptr};

    void OnQuit(int code)
    {
        g_quitPending = true;
        g_exitCode = code;
        // Every nested loop is told to exit; each exec() returns once the loops inside it have
        // returned.
        for (auto& entry : g_loops)
            entry.loop->exit(0);
    }

    // Receives posted messages; lives on the UI thread.
    class Dispatcher : public QObject
    {
    public:
        bool event(QEvent* e) override
        {
            AcquirePosted();
            if (e->type() != kPostedMessage)
                return QObject::event(e);
            auto* m = static_cast<PostedMessage*>(e);
            if (m->msg == WM_QUIT) {
                OnQuit(static_cast<int>(m->wParam));
                return true;
            }
            // The window existed when the message was posted but may have been destroyed since;
            // its message is then dropped.
            if (registry::Exists(m->hwnd))
                Send(m->hwnd, m->msg, m->wParam, m->lParam);
            return true;
        }
    };

    Dispatcher* g_dispatcher = nullptr;

    bool IsLeftPress(QEvent* e)
    {
        // Qt reports the second press of a double click as MouseButtonDblClick in place of a
        // press, so both count.
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
            return false;
        return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
    }

    bool IsInputEvent(QEvent::Type t)
    {
        // MouseMove is left out: the filter handles it apart and does not withhold it from windows
        // behind a modal one.
        switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }

    RecordPtr TopRecord(RecordPtr record)
    {
        while (record && record->parent) {
            auto up = registry::Find(record->parent);
            // A parent handle without a record ends the climb, and the last window found counts as
            // the top; a null record gives null.
            if (!up)
                break;
            record = up;
        }
        return record;
    }

    // Every widget event passes here first: input to windows behind a modal show is dropped, a left
    // press is hit-tested (HTCAPTION starts a move instead of reaching the control), a manual move
    // follows the mouse, and Alt+F4 becomes the system close command.
    class InputFilter : public QObject
    {
    public:
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            AcquirePosted(); // a posted message may be what comes here first
            const QEvent::Type type = e->type();
            // Qt also passes events of objects that are not widgets, such as window handles,
            // through here; they go on untouched.
            if (!watched->isWidgetType() || !(IsInputEvent(type) || type == QEvent::MouseMove))
                return false;
            auto* widget = static_cast<QWidget*>(watched);

            // A move in progress comes before the modal test and takes the mouse whichever widget
            // the event was meant for.
            if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
                if (auto dragged = DraggedRecord()) {
                    auto* me = static_cast<QMouseEvent*>(e);
                    if (dragged->widget) {
                        const QPoint global = me->globalPosition().toPoint();
                        QWidget* w = dragged->widget;
                        // A child widget is placed in its parent's coordinates: mouse at (500,
                        // 300) and offset (20, 10) give (480, 290), which becomes (380, 190) in a
                        // parent whose origin is at (100, 100).
                        QPoint target = global - dragged->dragOffset;
                        if (w->parentWidget() != nullptr && !w->isWindow())
                            target = w->parentWidget()->mapFromGlobal(target);
                        w->move(target);
                        // The release still places the window once more before the mouse grab is
                        // given back.
                        if (type == QEvent::MouseButtonRelease) {
                            dragged->dragging = false;
                            w->releaseMouse();
                        }
                    } else {
                        // The widget has gone during the move, so only the flag is left to clear.
                        dragged->dragging = false;
                    }
                    return true;
                }
                if (type == QEvent::MouseMove)
                    return false;
            }

            auto record = RecordOfWidget(widget);
            // Widgets outside the toolkit's windows keep Qt's normal handling.
            if (!record)
                return false;
            if (InputBlocked(record))
                return true;

            if (type == QEvent::KeyPress) {
                auto* ke = static_cast<QKeyEvent*>(e);
                if (ke->key() == Qt::Key_F4 && (ke->modifiers() & Qt::AltModifier)) {
                    // The focus may be in a child window, but the command is meant for the
                    // outermost one.
                    auto top = TopRecord(record);
                    if (top)
                        Send(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                    return true;
                }
                return false;
            }

            if (IsLeftPress(e)) {
                auto* me = static_cast<QMouseEvent*>(e);
                const QPoint global = me->globalPosition().toPoint();
                // MAKELPARAM keeps 16 bits of each coordinate, x in the low half. On a monitor
                // left of the primary one x can be -5, stored as 0xFFFB, so handlers must read the
                // halves as signed.
                const LPARAM lp = MAKELPARAM(global.x(), global.y());
                HWND hwnd = record->hwnd;
                // The window's answer decides: HTCAPTION consumes the press, any other value,
                // including the 0 of a window without an object, lets it reach the control.
                const LRESULT hit = Send(hwnd, WM_NCHITTEST, 0, lp);
                if (hit == HTCAPTION) {
                    Send(hwnd, type == QEvent::MouseButtonDblClick ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN,
                         static_cast<WPARAM>(HTCAPTION), lp);
                    return true;
                }
            }
            return false;
        }

    private:
        static RecordPtr DraggedRecord()
        {
            for (auto& r : registry::All())
                if (r->dragging)
                    return r;
            return nullptr;
        }
    };

    int g_signalPipe[2] = {-1, -1};

    // A signal handler may use only async-signal-safe calls, so it writes one byte and leaves the
    // rest to the event loop. A failed write on a full pipe does no harm, as unread bytes already
    // wait there.
    void OnSignal(int)
    {
        const char byte = 1;
        if (g_signalPipe[1] >= 0) {
            ssize_t written = ::write(g_signalPipe[1], &byte, 1);
            (void)written;
        }
    }

} // namespace

QApplication* EnsureApplication()
{
    if (QApplication* app = g_app.load())
        return app;
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        g_app = existing;
    } else {
        // Without a display Qt would abort the process; say why and end instead.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr
            && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            std::fprintf(stderr, "remote-diagnostic: no display to show windows on (DISPLAY is not set)\n");
            std::exit(1);
        }
        // QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "remote-diagnostic";
        static char* argv[] = {name, nullptr};
        g_app = new QApplication(argc, argv);
    }
    QApplication* app = g_app.load();
    QApplication::setQuitOnLastWindowClosed(false);
    InstallAccessibleControls();
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // Chinese first, then Latin, then the emoji and the other symbols a chat line may carry, so
    // that none of them shows as a box. FreeSerif comes before Symbola for the musical symbols
    // (U+1D100 and on): Symbola's have no advance and draw over the character before them.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Color Emoji"), QStringLiteral("FreeSerif"), QStringLiteral("Symbola")});
    font.setPixelSize(13);
    QApplication::setFont(font);
    g_dispatcher = new Dispatcher();
    app->installEventFilter(new InputFilter());
    return app;
}

bool HasApplication()
{
    return g_app.load() != nullptr;
}

bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // g_app is set before the dispatcher exists, so the application alone does not prove that a
    // message can be queued.
    if (!HasApplication() || g_dispatcher == nullptr)
        return false;
    if (hwnd == nullptr && msg != WM_QUIT)
        return false;
    if (hwnd != nullptr && !registry::Exists(hwnd))
        return false;
    auto* message = new PostedMessage(hwnd, msg, wParam, lParam);
    ReleasePosted();
    // Qt owns the event from here on. The true returned below means queued, not handled.
    QCoreApplication::postEvent(g_dispatcher, message);
    return true;
}

// Calls the window's handler directly on the current thread and returns its answer; an unknown
// window or one without an object yields 0.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RecordPtr record = registry::Find(hwnd);
    if (!record || record->object == nullptr)
        return 0;
    // Stored before the handler runs, so the code is already in the record while the window
    // closes.
    if (msg == WM_CLOSE)
        record->closeCode = static_cast<UINT>(wParam);
    return record->object->HandleMessage(msg, wParam, lParam);
}

// Returns true when done() holds or the wait was ended by WakeLoops, false when a quit is pending.
// A pending quit wins even if done() would already be true.
bool RunLoopUntil(const std::function<bool()>& done)
{
    EnsureApplication();
    if (g_quitPending)
        return false;
    // Tested before the loop starts: done() is looked at again only in WakeLoops, and a condition
    // already met might get no further wake-up.
    if (done())
        return true;
    QEventLoop loop;
    g_loops.push_back({&loop, done});
    loop.exec();
    // The entry has to go before loop leaves scope, or OnQuit and WakeLoops would use a dangling
    // pointer.
    for (auto it = g_loops.begin(); it != g_loops.end(); ++it) {
        if (it->loop == &loop) {
            g_loops.erase(it);
            break;
        }
    }
    return !g_quitPending;
}

int RunMessageLoop()
{
    EnsureApplication();
    if (!g_quitPending) {
        QEventLoop loop;
        // This condition never holds, so WakeLoops leaves the loop running and OnQuit is what ends
        // it.
        g_loops.push_back({&loop, [] { return false; }});
        loop.exec();
        for (auto it = g_loops.begin(); it != g_loops.end(); ++it) {
            if (it->loop == &loop) {
                g_loops.erase(it);
                break;
            }
        }
    }
    // Only the outermost loop clears the flag. With a RunLoopUntil inside a message loop, a quit
    // exits both: the inner one returns false while the flag is set, then the outer one finds the
    // list empty and resets it.
    if (g_loops.empty())
        g_quitPending = false;
    return g_exitCode;
}

// Code that changes something a done() tests must call this, as the loops do not poll. If an outer
// wait is met first, its loop is told to exit but returns only after the inner one ends.
void WakeLoops()
{
    // done() must not start or end a loop, because that would change the list during this walk.
    for (auto& entry : g_loops)
        if (entry.done())
            entry.loop->exit(0);
}

bool QuitPending()
{
    return g_quitPending;
}

void InstallQuitSignals()
{
    EnsureApplication();
    // A valid read end means the handlers are already installed, so repeated calls do nothing.
    if (g_signalPipe[0] >= 0)
        return;
    // Non-blocking, so the handler cannot hang on a full pipe and the reading loop stops at an
    // empty one; close-on-exec keeps the pipe out of programs started later.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, g_dispatcher);
    QObject::connect(notifier, &QSocketNotifier::activated, g_dispatcher, [] {
        char buffer[64];
        // Emptying the pipe turns several signals in a row into one quit message and stops the
        // notifier from firing again for old bytes.
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) { }
        PostQuitMessage(0);
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // The handlers come last, once the pipe and its reader are in place.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

} // namespace toolkit
