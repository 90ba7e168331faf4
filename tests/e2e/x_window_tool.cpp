// x-window-tool: what the end-to-end test needs of the X server beyond xdotool.
//
//   x-window-tool close WINDOW   sends WM_DELETE_WINDOW to WINDOW, as a window manager's close does
//   x-window-tool clipboard      prints the CLIPBOARD selection as UTF-8 (what Ctrl+C copied)
//   x-window-tool ping WINDOW MS sends _NET_WM_PING to WINDOW and prints the answer's round trip in
//                                milliseconds; status 1 when no answer came within MS
//   x-window-tool hold-focus MS  maps a window of its own, gives it the input focus, prints
//                                "focused" and keeps it for MS milliseconds (another program in front)
//   x-window-tool urgent WINDOW  prints "urgent" (status 0) when WINDOW's WM_HINTS carry the
//                                urgency hint, else "not urgent" (status 1)
//
// Test-only code on Xlib; every wait is bounded. Exit status 0 on success, 1 on failure, 2 on usage.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Returns the process exit status: 1 when Xlib could not send the event, 0 once it is sent. A 0
// does not mean the window has closed, since the owning program decides how to answer.
int SendDelete(Display* display, Window window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib read the payload from data.l, whose items are longs even where a long
    // has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0)
        return 1;
    // Waits until the server has processed the request, so the event is out before main closes the
    // connection.
    XSync(display, False);
    return 0;
}

int PrintClipboard(Display* display)
{
    Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom property = XInternAtom(display, "X_WINDOW_TOOL_SELECTION", False);
    XConvertSelection(display, clipboard, utf8, property, own, CurrentTime);
    XFlush(display);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            if (event.xselection.property == None)
                return 1;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, own, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data)
                != Success)
                return 1;
            if (data != nullptr) {
                // Wine hands over a Windows text with its terminating NUL; the text ends there, as
                // a paste of it would.
                const size_t bytes = count * static_cast<unsigned long>(format / 8);
                const auto* end = static_cast<const unsigned char*>(std::memchr(data, 0, bytes));
                std::fwrite(data, 1, end != nullptr ? static_cast<size_t>(end - data) : bytes, stdout);
                XFree(data);
            }
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 1;
}

// Sends _NET_WM_PING to window, as a window manager does, and waits up to timeoutMs for the
// answer on the root window; prints the round trip in milliseconds.
int Ping(Display* display, Window window, int timeoutMs)
{
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const auto start = std::chrono::steady_clock::now();
    const long stamp = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count() & 0x7fffffff);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0)
        return 1;
    XFlush(display);
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == root
                && static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp) {
                std::printf(
                    "%.1f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 1;
}

// A window of this tool's own takes the input focus from whatever had it, for holdMs.
int HoldFocus(Display* display, int holdMs)
{
    Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 900, 600, 200, 100, 0, 0, 0xFFFFFF);
    XSelectInput(display, own, StructureNotifyMask);
    XMapRaised(display, own);
    bool mapped = false;
    const auto mapDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!mapped && std::chrono::steady_clock::now() < mapDeadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.window == own)
                mapped = true;
        }
        if (!mapped)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!mapped)
        return 1;
    XSetInputFocus(display, own, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    std::printf("focused\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    XDestroyWindow(display, own);
    XSync(display, False);
    return 0;
}

int PrintUrgency(Display* display, Window window)
{
    XWMHints* hints = XGetWMHints(display, window);
    const bool urgent = hints != nullptr && (hints->flags & XUrgencyHint) != 0;
    if (hints != nullptr)
        XFree(hints);
    std::printf("%s\n", urgent ? "urgent" : "not urgent");
    return urgent ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x-window-tool: cannot open the display\n");
        return 1;
    }
    int status = 2;
    std::string command = argv[1];
    if (command == "close" && argc == 3)
        status = SendDelete(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    else if (command == "clipboard" && argc == 2)
        status = PrintClipboard(display);
    else if (command == "ping" && argc == 4)
        status = Ping(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)),
                      static_cast<int>(std::strtol(argv[3], nullptr, 10)));
    else if (command == "hold-focus" && argc == 3)
        status = HoldFocus(display, static_cast<int>(std::strtol(argv[2], nullptr, 10)));
    else if (command == "urgent" && argc == 3)
        status = PrintUrgency(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    XCloseDisplay(display);
    return status;
}
