#pragma once
// A second X client beside a program under test, on Xlib: when the program's first window is
// mapped, how long its UI thread takes to answer (a _NET_WM_PING round trip, which Qt answers on
// its UI thread from its event loop), the window manager's close, and the CLIPBOARD's text.
// Test and measurement code; one thread uses an object; every wait is bounded.

#include <sys/types.h>

#include <string>

class XProbe
{
public:
    XProbe() = default;
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;
    ~XProbe();

    bool Open(const std::string& display);
    // Closes the connection. A server that goes away first leaves the probe Lost(), not the
    // process ended (Xlib's default).
    void Close();
    bool Lost() const;
    // Starts watching for windows being mapped; call before starting the program.
    void WatchMaps();
    // The first window of process pid (by _NET_WM_PID) mapped at least minWidth wide since
    // WatchMaps(), waiting up to timeoutMs; 0 when none.
    unsigned long WaitForMap(pid_t pid, int minWidth, int timeoutMs);

    // Milliseconds from sending _NET_WM_PING to window until its answer reaches the root window;
    // a negative value when no answer came within timeoutMs.
    double PingMs(unsigned long window, int timeoutMs);
    // WM_DELETE_WINDOW, as a window manager's close button sends it.
    bool SendClose(unsigned long window);
    // Takes the CLIPBOARD, so that Clipboard() waits for the next copy rather than reading an old one.
    void ClaimClipboard();
    // The CLIPBOARD as UTF-8, once another client owns it; empty when no copy came or its owner did
    // not answer within timeoutMs.
    std::string Clipboard(int timeoutMs = 20000);

private:
    struct State;
    State* state_ = nullptr;
};
