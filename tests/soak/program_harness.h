#pragma once
// The real remote-diagnostic on a private X server, with zt-standin in a private network and mount
// namespace on the PC side and vci-standin across a veth pair (scripts/netns-session.sh), driven
// as a user drives it: pointer and key events, the window manager's close, signals. Shared by the
// soak (rd-soak) and the whole-program measurements (rd-measure). Test and measurement code; one
// thread uses an object; every wait is bounded; everything started is stopped by its PID.
//
// The service stand-in runs under a small wrapper that brings it back after it is killed
// (KillService), so that a session can lose its service mid-poll and see it return.
//
// With windowsBinDir the program is the Windows build's remote-diagnostic.exe under Wine, on the
// PC side as the Linux one, in a prefix of the session's own (a copy of winePrefixTemplate, see
// scripts/wine_session.sh) whose Wine server runs there too; its window is Wine's X window, which
// Wine's X driver answers pings for from the thread that owns the window, when that thread reads
// its messages (see XProbe::PingMs).

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/soak/x_probe.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/net_namespace.h"
#include "tests/support/subprocess.h"

struct HarnessOptions
{
    std::string binDir; // remote-diagnostic, zt-standin, vci-standin
    std::string sourceDir; // scripts/netns-session.sh
    std::string runDir; // created; holds everything of this session
    std::string scenario; // zt-standin's scenario (JSON text)
    std::vector<std::string> vciArgs;
    std::string program = "remote-diagnostic"; // file name in binDir (a bare floor program in measurements)
    std::string windowsBinDir; // set: remote-diagnostic.exe from here, under Wine
    std::string winePrefixTemplate; // with windowsBinDir: a booted prefix (wine_session.sh boot)
};

class ProgramHarness
{
public:
    // Empty when root, namespaces, Xvfb and xdotool are there; else why not.
    static std::string UnavailableReason();

    ProgramHarness() = default;
    ProgramHarness(const ProgramHarness&) = delete;
    ProgramHarness& operator=(const ProgramHarness&) = delete;
    ~ProgramHarness(); // Stop()

    // Xvfb, the probe and the private network with both stand-ins.
    bool Setup(const HarnessOptions& options, std::string* error);
    // Starts the program and waits for its main window; startMs() is the time from the start of
    // the process to the window's map.
    bool StartProgram(std::string* error, int timeoutMs = 20000);
    double StartMs() const { return startMs_; }
    pid_t Pid() const { return program_.Pid(); }
    unsigned long Window() const { return window_; }
    DesktopDriver& Desktop() { return *desktop_; }
    XProbe& Probe() { return probe_; }
    const std::string& RunDir() const { return options_.runDir; }

    // User actions (true when the events were delivered; what they lead to is checked by the caller).
    bool ShowSessionPage();
    bool ShowChatPage();
    bool ClickConnect();
    bool ClickDisconnect();
    // The connect button, then the number typed into the dialog and Enter; false when no dialog came.
    bool Connect(const std::string& number);
    bool SendChat(const std::string& text); // on the chat page: type and Enter
    bool SwitchLanguage(int index); // 0 English, 1 Chinese, through the settings menu
    bool ClickCloseButton();
    bool CloseByWindowManager();
    bool Signal(int signalNumber);
    // Windows' ways out, under Wine (Windows() only): taskkill without /F (WM_CLOSE to the
    // program's windows), and the end of the user's session (wineboot --end-session:
    // WM_QUERYENDSESSION, then WM_ENDSESSION). True when the tool ran and reported success.
    bool TaskKill();
    bool EndSession();
    bool Windows() const { return !options_.windowsBinDir.empty(); }
    // Windows(): files of the prefix's drive C: that are new or changed since the program started,
    // beside those Wine itself writes (relative paths).
    std::vector<std::string> PrefixFilesWritten() const;

    // Texts as a user copies them: click into the box, select all, copy, read the clipboard.
    std::string SessionLogText();
    std::string ChatText();

    // Waits for the program's end; true with its waitpid status.
    bool WaitForExit(int timeoutMs, int* status);

    // The service stand-in: SIGKILL it (it comes back after comebackSeconds), SIGSTOP / SIGCONT.
    bool KillService(double comebackSeconds);
    bool PauseService(bool paused);
    bool ServiceAnswers(); // GET /status answered within 3 s
    // The networks the service holds as joined, as its JSON array text; empty string when it did not answer.
    std::string JoinedNetworks();
    // A line said by the chat peer.
    bool SayFromInterface(const std::string& line);

    // Empty while the harness itself is sound; else what of it failed (its X server ended, the
    // private network went away). Such a session fails as a harness error, never passes.
    std::string HarnessFault();

    std::string ServiceLog() const;
    std::string InterfaceLog() const;
    std::string ProgramLog() const;

    // Of the program's process: resident memory in KiB, CPU time (user + system) in seconds.
    long RssKiB() const { return RssKiBOf(program_.Pid()); }
    double CpuSeconds() const { return CpuSecondsOf(program_.Pid()); }
    static long RssKiBOf(pid_t pid);
    static double CpuSecondsOf(pid_t pid);

    // The program StartProgram starts next: a file name in the bin folder.
    void UseProgram(const std::string& name) { options_.program = name; }

    // Stops the program (TERM, then KILL), the session (stand-ins, namespaces) and Xvfb.
    void Stop();

    // The Wine prefix the Windows program runs in (PrefixFilesWritten's paths are below its drive_c).
    std::string WinePrefix() const;

private:
    bool Click(int x, int y);
    bool RunWine(const std::vector<std::string>& args, int timeoutMs, std::string* output);
    std::string CopyText(int x, int y);

    HarnessOptions options_;
    std::unique_ptr<DesktopDriver> desktop_;
    XProbe probe_;
    rd_test::ChildProcess session_;
    rd_test::Subprocess program_;
    unsigned long window_ = 0;
    double startMs_ = 0;
    std::string token_;
    std::vector<std::string> driveCBefore_; // Windows(): "path size mtime" of every file at the start
};
