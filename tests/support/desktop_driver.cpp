#include "tests/support/desktop_driver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

bool Executable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

bool InPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && Executable(dir + "/" + name))
            return true;
    return false;
}

// The last lines of a log, on one line, for a failure message.
std::string ReadTail(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kTail = 400;
    if (text.size() > kTail)
        text = "..." + text.substr(text.size() - kTail);
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text.empty() ? "(nothing in its log)" : text;
}

const char* kImport = "/usr/bin/import";
const char* kConvert = "/usr/bin/convert";

} // namespace

int Screenshot::Count(Rgb colour, int tolerance) const
{
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (std::abs(rgb[i] - colour.r) <= tolerance && std::abs(rgb[i + 1] - colour.g) <= tolerance
            && std::abs(rgb[i + 2] - colour.b) <= tolerance)
            ++count;
    return count;
}

std::string DesktopDriver::UnavailableReason()
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!InPath(tool))
            return std::string("needs ") + tool + " (the project's run script installs it)";
    if (!Executable(kImport) || !Executable(kConvert))
        return "needs ImageMagick's import and convert in /usr/bin";
    return {};
}

DesktopDriver::~DesktopDriver()
{
    xvfb_.Stop(3000);
}

bool DesktopDriver::Start(const std::string& toolDir, std::string* error, const std::string& privateDir)
{
    toolDir_ = toolDir;
    // -displayfd: Xvfb picks a free display number and writes it to standard output. -noreset:
    // the server does not reset whenever its last client leaves (a client connecting then fails).
    const std::string xvfb = "Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset";
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec " + xvfb + " 2>/dev/null"};
    socketDir_.clear();
    logPath_.clear();
    if (!privateDir.empty()) {
        socketDir_ = privateDir + "/x11";
        logPath_ = privateDir + "/xvfb.log";
        // unshare, given no option to start a child, execs the shell, which execs Xvfb: the child's PID
        // is the server's.
        argv = {"/usr/bin/unshare",
                "--mount",
                "--propagation",
                "private",
                "/bin/sh",
                "-c",
                "set -e; mkdir -p \"$1\" /tmp/.X11-unix; chmod 1777 \"$1\"; mount --bind \"$1\" /tmp/.X11-unix; exec "
                    + xvfb + " 2>\"$2\"",
                "xvfb",
                socketDir_,
                logPath_};
    }
    if (!xvfb_.Start(argv, {}, error))
        return false;
    std::string line;
    if (!xvfb_.ReadLine(line, 15000) || line.empty()) {
        if (error != nullptr)
            *error = "Xvfb did not report its display" + (logPath_.empty() ? "" : ": " + ReadTail(logPath_));
        return false;
    }
    display_ = ":" + line;
    return true;
}

std::string DesktopDriver::ServerEnded()
{
    if (xvfb_.Running())
        return {};
    const int status = xvfb_.EndStatus();
    std::string how = "the X server " + display_ + " ended";
    if (status == -1)
        how += " (never started)";
    else if (WIFSIGNALED(status))
        how += " by signal " + std::to_string(WTERMSIG(status));
    else
        how += " with status " + std::to_string(WEXITSTATUS(status));
    if (!logPath_.empty())
        how += ": " + ReadTail(logPath_);
    return how;
}

bool DesktopDriver::Run(const std::vector<std::string>& argv, int timeoutMs, std::string* output)
{
    std::vector<std::string> full = {"env", "DISPLAY=" + display_, "XAUTHORITY="};
    full.insert(full.end(), argv.begin(), argv.end());
    return rd_test::RunCommand(full, timeoutMs, output);
}

std::vector<unsigned long> DesktopDriver::WindowsOf(pid_t pid)
{
    std::string out;
    std::vector<unsigned long> windows;
    Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, 5000, &out);
    std::stringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            windows.push_back(std::stoul(line));
    return windows;
}

unsigned long DesktopDriver::WaitForWindow(pid_t pid, int minWidth, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        for (unsigned long window : WindowsOf(pid)) {
            ScreenRect rect;
            if (Geometry(window, rect) && rect.width >= minWidth)
                return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}

bool DesktopDriver::Geometry(unsigned long window, ScreenRect& rect)
{
    std::string out;
    if (!Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}, 5000, &out))
        return false;
    std::stringstream lines(out);
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        int value = static_cast<int>(std::strtol(line.c_str() + eq + 1, nullptr, 10));
        if (key == "X")
            rect.x = value, ++found;
        else if (key == "Y")
            rect.y = value, ++found;
        else if (key == "WIDTH")
            rect.width = value, ++found;
        else if (key == "HEIGHT")
            rect.height = value, ++found;
    }
    return found == 4;
}

bool DesktopDriver::Click(unsigned long window, int x, int y)
{
    bool ok = Run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                   "sleep", "0.15", "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return ok;
}

bool DesktopDriver::TypeText(const std::string& text)
{
    bool ok = Run({"xdotool", "type", "--delay", "40", "--", text}, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ok;
}

bool DesktopDriver::Key(const std::string& keys)
{
    bool ok = Run({"xdotool", "key", "--delay", "60", keys});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return ok;
}

bool DesktopDriver::SendWindowManagerClose(unsigned long window)
{
    return Run({toolDir_ + "/x-window-tool", "close", std::to_string(window)});
}

std::string DesktopDriver::Clipboard()
{
    std::string out;
    if (!Run({toolDir_ + "/x-window-tool", "clipboard"}, 5000, &out))
        return {};
    return out;
}

bool DesktopDriver::HoldFocusElsewhere(int holdMs)
{
    return Run({toolDir_ + "/x-window-tool", "hold-focus", std::to_string(holdMs)}, holdMs + 5000);
}

bool DesktopDriver::Urgent(unsigned long window)
{
    std::string out;
    return Run({toolDir_ + "/x-window-tool", "urgent", std::to_string(window)}, 5000, &out)
        && out.rfind("urgent", 0) == 0;
}

bool DesktopDriver::Capture(const ScreenRect& rect, Screenshot& shot)
{
    std::string out;
    std::string geometry = std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" + std::to_string(rect.x)
        + "+" + std::to_string(rect.y);
    // Through a shell, so that ImageMagick's warnings on standard error stay out of the pixels.
    std::string command
        = std::string("exec ") + kImport + " -window root -crop " + geometry + " +repage -depth 8 rgb:- 2>/dev/null";
    if (!Run({"/bin/sh", "-c", command}, 15000, &out))
        return false;
    if (out.size() != static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height) * 3)
        return false;
    shot.width = rect.width;
    shot.height = rect.height;
    shot.rgb.assign(out.begin(), out.end());
    return true;
}

bool DesktopDriver::SaveScreen(const std::string& path)
{
    return Run({kImport, "-window", "root", path}, 15000);
}
