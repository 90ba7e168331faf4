#include "toolkit/qt/x11_urgency.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace toolkit {

bool SetUrgencyHint(QWidget* window, bool urgent)
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr || window == nullptr || window->windowHandle() == nullptr)
        return false;
    Display* display = x11->display();
    const auto xWindow = static_cast<Window>(window->winId());
    XWMHints* hints = XGetWMHints(display, xWindow);
    XWMHints none {};
    XWMHints* target = hints != nullptr ? hints : &none;
    if (urgent)
        target->flags |= XUrgencyHint;
    else
        target->flags &= ~XUrgencyHint;
    XSetWMHints(display, xWindow, target);
    XFlush(display);
    if (hints != nullptr)
        XFree(hints);
    return true;
}

} // namespace toolkit
