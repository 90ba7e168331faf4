#pragma once
// Drives programs on a private X server as a user would: Xvfb on a display number of its own,
// real pointer and key events through xdotool, screenshots through ImageMagick, the clipboard
// and the window manager's close through x-window-tool. Test-only code. Every wait is bounded.
// One test thread uses an object.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/net_namespace.h"

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;
};

// A screenshot region as 8-bit RGB triples, row by row.
struct Screenshot
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // Pixels whose every channel is within tolerance of colour.
    int Count(Rgb colour, int tolerance = 24) const;
};

class DesktopDriver
{
public:
    // Empty when Xvfb, xdotool and ImageMagick are there, else a reason for GTEST_SKIP().
    static std::string UnavailableReason();

    DesktopDriver() = default;
    DesktopDriver(const DesktopDriver&) = delete;
    DesktopDriver& operator=(const DesktopDriver&) = delete;
    ~DesktopDriver(); // stops Xvfb

    // Starts Xvfb (1280 x 800, 24 bits) on a display number it picks; false with *error.
    //
    // With privateDir (needs root): the server's file-system socket is privateDir/x11/X<n> and its
    // messages go to privateDir/xvfb.log. Every X server on the machine puts that socket in the
    // one shared /tmp/.X11-unix, and a server started in another network namespace takes a number
    // in use here (its abstract socket does not clash) and replaces the socket there; a client in
    // yet another network namespace then reaches the wrong server, and loses it when that server
    // ends. So the server runs in a mount namespace of its own with privateDir/x11 as its
    // /tmp/.X11-unix; clients in this network namespace reach it through its abstract socket,
    // clients in other network namespaces through privateDir/x11 mounted as their /tmp/.X11-unix
    // (netns-session.sh hold --x11-dir).
    bool Start(const std::string& toolDir, std::string* error, const std::string& privateDir = {});
    const std::string& Display() const { return display_; }
    // The folder that holds the server's socket, for netns-session.sh --x11-dir; empty without privateDir.
    const std::string& SocketDir() const { return socketDir_; }
    // Empty while the server runs; once it has ended, how it ended and its last messages.
    std::string ServerEnded();
    pid_t ServerPid() const { return xvfb_.Pid(); }

    // The first visible window of process pid that is at least minWidth wide, waiting up to
    // timeoutMs; 0 when none.
    unsigned long WaitForWindow(pid_t pid, int minWidth, int timeoutMs);
    // Every visible window of pid.
    std::vector<unsigned long> WindowsOf(pid_t pid);
    bool Geometry(unsigned long window, ScreenRect& rect);

    // Clicks at (x, y) relative to the window's top-left corner.
    bool Click(unsigned long window, int x, int y);
    bool TypeText(const std::string& text);
    bool Key(const std::string& keys); // xdotool key names, e.g. "Return", "ctrl+a"
    bool SendWindowManagerClose(unsigned long window);
    // The CLIPBOARD's text (after a Ctrl+C in the program); empty when nothing could be read.
    std::string Clipboard();
    // A window of x-window-tool's takes the keyboard focus for holdMs (another program in front);
    // returns when it has given the focus up. Callable from a second thread.
    bool HoldFocusElsewhere(int holdMs);
    // Whether window's WM_HINTS carry the urgency hint (a task bar flashes its button).
    bool Urgent(unsigned long window);

    // The screen region as RGB; false when the capture failed.
    bool Capture(const ScreenRect& rect, Screenshot& shot);
    // A PNG of the whole screen into path (for the test's records).
    bool SaveScreen(const std::string& path);

    // Runs a command with DISPLAY set, waiting at most timeoutMs.
    bool Run(const std::vector<std::string>& argv, int timeoutMs = 5000, std::string* output = nullptr);

private:
    rd_test::ChildProcess xvfb_;
    std::string display_;
    std::string socketDir_;
    std::string logPath_;
    std::string toolDir_;
};
