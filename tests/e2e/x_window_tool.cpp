// x-window-tool: what the end-to-end test needs of the X server beyond xdotool.
//
//   x-window-tool close WINDOW   sends WM_DELETE_WINDOW to WINDOW, as a window manager's close does
//   x-window-tool clipboard      prints the CLIPBOARD selection as UTF-8 (what Ctrl+C copied)
//
// Test-only code on Xlib; every wait is bounded. Exit status 0 on success, 1 on failure, 2 on usage.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

// The selection's owner converts the text and stores it as a property on a window of the
// requestor, so an unmapped 1x1 window is created just to receive it. Returns 0 once the property
// is read, even if it is empty.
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
        // XNextEvent blocks on an empty queue; asking XPending first keeps the three-second
        // deadline effective.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            // None means that the selection has no owner or that the owner could not supply
            // UTF8_STRING.
            if (event.xselection.property == None)
                return 1;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 1 << 24 allows 64 MiB. True deletes the property
            // once it has been read to its end.
            if (XGetWindowProperty(display, own, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data)
                != Success)
                return 1;
            if (data != nullptr) {
                std::fwrite(data, 1, count * static_cast<unsigned long>(format / 8), stdout);
                XFree(data);
            }
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 1;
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
    // Stays 2, the usage status, for an unknown command or a wrong number of arguments.
    int status = 2;
    std::string command = argv[1];
    if (command == "close" && argc == 3)
        status = SendDelete(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    else if (command == "clipboard" && argc == 2)
        status = PrintClipboard(display);
    XCloseDisplay(display);
    return status;
}
