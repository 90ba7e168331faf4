#include "tests/soak/x_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

struct XProbe::State
{
    Display* display = nullptr;
    Window root = 0;
    Window own = 0;
    Atom netWmPid = 0;
    Atom wmProtocols = 0;
    Atom netWmPing = 0;
    Atom wmDelete = 0;
    Atom clipboard = 0;
    Atom utf8 = 0;
    Atom property = 0;
    long nextStamp = 1;
    std::vector<Window> mapped;
    bool lost = false; // the X server went away
};

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the next event until deadline; false on time-out.
bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline)
{
    for (;;) {
        if (XPending(display) > 0) {
            XNextEvent(display, &event);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p {ConnectionNumber(display), POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long>(left, 100)));
        // A connection the server closed stays readable for good: no event will come.
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return false;
    }
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Xlib ends the process when it loses its server (its default I/O error handler exits, and so
// does the default exit handler), unless both handlers return: then every later call on the
// connection returns at once, so that the harness can say its X server is gone and go on with the
// next session.
int ReturnOnIoError(Display*)
{
    return 0;
}

void KeepGoingWhenLost(Display*, void* lost)
{
    *static_cast<bool*>(lost) = true;
}

} // namespace

XProbe::~XProbe()
{
    Close();
}

void XProbe::Close()
{
    if (state_ != nullptr && state_->display != nullptr)
        XCloseDisplay(state_->display);
    delete state_;
    state_ = nullptr;
}

bool XProbe::Lost() const
{
    return state_ != nullptr && state_->lost;
}

bool XProbe::Open(const std::string& display)
{
    Close();
    state_ = new State;
    state_->display = XOpenDisplay(display.c_str());
    if (state_->display == nullptr)
        return false;
    // A window that is gone between an event and a query is not a failure of the probe.
    XSetErrorHandler(IgnoreErrors);
    XSetIOErrorHandler(ReturnOnIoError);
    XSetIOErrorExitHandler(state_->display, KeepGoingWhenLost, &state_->lost);
    Display* d = state_->display;
    state_->root = DefaultRootWindow(d);
    state_->own = XCreateSimpleWindow(d, state_->root, 0, 0, 1, 1, 0, 0, 0);
    state_->netWmPid = XInternAtom(d, "_NET_WM_PID", False);
    state_->wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    state_->netWmPing = XInternAtom(d, "_NET_WM_PING", False);
    state_->wmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    state_->clipboard = XInternAtom(d, "CLIPBOARD", False);
    state_->utf8 = XInternAtom(d, "UTF8_STRING", False);
    state_->property = XInternAtom(d, "RD_PROBE_SELECTION", False);
    // Qt answers pings to the root window with StructureNotify and SubstructureRedirect in the mask;
    // maps are seen with SubstructureNotify. Selected once, for good.
    XSelectInput(d, state_->root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(d, False);
    return true;
}

void XProbe::WatchMaps()
{
    XSync(state_->display, False);
    state_->mapped.clear();
    XEvent event;
    while (XPending(state_->display) > 0)
        XNextEvent(state_->display, &event);
}

unsigned long XProbe::WaitForMap(pid_t pid, int minWidth, int timeoutMs)
{
    Display* d = state_->display;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    XEvent event;
    while (NextEvent(d, event, deadline)) {
        if (event.type != MapNotify)
            continue;
        Window window = event.xmap.window;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool ours = false;
        if (XGetWindowProperty(d, window, state_->netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data)
                == Success
            && data != nullptr && count == 1 && format == 32) {
            ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        }
        if (data != nullptr)
            XFree(data);
        XWindowAttributes attributes;
        if (ours && XGetWindowAttributes(d, window, &attributes) != 0 && attributes.width >= minWidth)
            return window;
    }
    return 0;
}

double XProbe::PingMs(unsigned long window, int timeoutMs)
{
    Display* d = state_->display;
    const long stamp = state_->nextStamp++;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state_->wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(state_->netWmPing);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    auto start = Clock::now();
    if (XSendEvent(d, window, False, NoEventMask, &event) == 0)
        return -1;
    XFlush(d);
    auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while (NextEvent(d, event, deadline)) {
        if (event.type == ClientMessage && event.xclient.window == state_->root
            && static_cast<Atom>(event.xclient.data.l[0]) == state_->netWmPing && event.xclient.data.l[1] == stamp)
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    return -1;
}

bool XProbe::SendClose(unsigned long window)
{
    Display* d = state_->display;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state_->wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(state_->wmDelete);
    event.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(d, window, False, NoEventMask, &event) != 0;
    XSync(d, False);
    return sent;
}

namespace {
// One read of the whole property (and its deletion, which asks an INCR sender for the next piece).
std::string TakeProperty(Display* d, Window w, Atom property, Atom* type)
{
    std::string text;
    long offset = 0;
    for (;;) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, property, offset, 1 << 20, False, AnyPropertyType, type, &format, &count, &after,
                               &data)
            != Success)
            break;
        const size_t bytes = count * static_cast<unsigned long>(format / 8);
        if (data != nullptr) {
            text.append(reinterpret_cast<char*>(data), bytes);
            XFree(data);
        }
        offset += static_cast<long>(bytes / 4);
        if (after == 0 || count == 0)
            break;
    }
    XDeleteProperty(d, w, property);
    XFlush(d);
    return text;
}
} // namespace

void XProbe::ClaimClipboard()
{
    XSetSelectionOwner(state_->display, state_->clipboard, state_->own, CurrentTime);
    XSync(state_->display, False);
}

std::string XProbe::Clipboard(int timeoutMs)
{
    Display* d = state_->display;
    const Atom incr = XInternAtom(d, "INCR", False);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A large copy takes the program a while: it owns the selection only once its text is ready.
    for (;;) {
        Window owner = XGetSelectionOwner(d, state_->clipboard);
        if (owner != None && owner != state_->own)
            break;
        if (Clock::now() >= deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XSelectInput(d, state_->own, PropertyChangeMask);
    XDeleteProperty(d, state_->own, state_->property);
    XConvertSelection(d, state_->clipboard, state_->utf8, state_->property, state_->own, CurrentTime);
    XFlush(d);
    XEvent event;
    while (NextEvent(d, event, deadline)) {
        if (event.type == SelectionRequest) {
            // Asked for what we hold while claiming: nothing.
            XEvent reply;
            std::memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = event.xselectionrequest.requestor;
            reply.xselection.selection = event.xselectionrequest.selection;
            reply.xselection.target = event.xselectionrequest.target;
            reply.xselection.property = None;
            reply.xselection.time = event.xselectionrequest.time;
            XSendEvent(d, event.xselectionrequest.requestor, False, NoEventMask, &reply);
            continue;
        }
        if (event.type != SelectionNotify || event.xselection.requestor != state_->own)
            continue;
        if (event.xselection.property == None)
            return {};
        Atom type = None;
        std::string text = TakeProperty(d, state_->own, state_->property, &type);
        if (type != incr)
            return text;
        // A large selection comes in pieces: each new value of the property is the next one, an
        // empty one ends it.
        text.clear();
        while (NextEvent(d, event, deadline)) {
            if (event.type != PropertyNotify || event.xproperty.window != state_->own
                || event.xproperty.atom != state_->property || event.xproperty.state != PropertyNewValue)
                continue;
            std::string piece = TakeProperty(d, state_->own, state_->property, &type);
            if (piece.empty())
                return text;
            text += piece;
        }
        return {};
    }
    return {};
}
