/*
 * Runs one program under test inside a session of its own and acts on it from outside, as a user
 * would. Setup builds the run folder, then the X server, the probe and the private network, in
 * that order because each later step takes paths or a display name from an earlier one.
 * StartProgram then launches the program inside that network and keeps its window, which the
 * clicks and the close request are aimed at. Much of the state is passed through files in the run
 * folder: pid, pause, token and logs. Stop takes things down from the program outwards.
 */
#include "tests/soak/program_harness.h"
#include "tests/support/file_text.h"
#include "tests/support/program_layout.h"
#include "tests/support/wait_until.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

using rd_test::ReadFile;

using rd_test::WaitUntil;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace rd_test::layout;

// zt-standin under a wrapper that brings it back after a SIGKILL, once the pause written to
// zt-standin.comeback has passed; TERM or INT to the wrapper end both.
std::string ServiceWrapper(const std::string& real, const std::string& runDir)
{
    // The child runs in the background and the shell waits for it, because bash runs a trap at
    // once during wait but not while a foreground command runs. Status 137 is 128 + 9, a death by
    // SIGKILL, and only that leads to another round; another status ends the wrapper with the same
    // status. The loop allows 50 starts in total. The pid is written to a temporary name and then
    // moved, so that KillService and PauseService never read a half-written number. Without a
    // readable comeback file the pause is 1 second.
    return "#!/bin/bash\n"
           "# zt-standin that comes back after it is killed (written by the soak harness).\n"
           "child=0\n"
           "trap '[ \"$child\" -gt 0 ] && kill -TERM \"$child\" 2>/dev/null; wait \"$child\" 2>/dev/null; exit 0' "
           "TERM INT HUP\n"
           "for round in $(seq 1 50); do\n"
           "    '"
        + real
        + "' \"$@\" &\n"
          "    child=$!\n"
          "    echo \"$child\" >'"
        + runDir + "/zt-standin.pid.tmp' && mv '" + runDir + "/zt-standin.pid.tmp' '" + runDir
        + "/zt-standin.pid'\n"
          "    wait \"$child\"; status=$?\n"
          "    [ \"$status\" -eq 137 ] || exit \"$status\"\n"
          "    sleep \"$(cat '"
        + runDir
        + "/zt-standin.comeback' 2>/dev/null || echo 1)\"\n"
          "done\n";
}

// "path size mtime" of every file below dir (links not followed), sorted.
std::vector<std::string> FileStamps(const fs::path& dir)
{
    std::vector<std::string> stamps;
    std::error_code ec;
    // The error_code overloads keep a folder that is missing or changes during the walk from
    // throwing. A missing dir gives an empty list, and an error while advancing ends the walk with
    // what was gathered so far.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // is_regular_file follows a link to its target, so links need the second test to be left
        // out.
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        const auto size = it->file_size(ec);
        const auto time = it->last_write_time(ec).time_since_epoch().count();
        stamps.push_back(fs::relative(it->path(), dir).string() + " " + std::to_string(size) + " "
                         + std::to_string(time));
    }
    // PrefixFilesWritten passes two of these lists to std::set_difference, which requires both to
    // be sorted in the same order.
    std::sort(stamps.begin(), stamps.end());
    return stamps;
}

} // namespace

std::string ProgramHarness::UnavailableReason()
{
    // The cheapest test comes first, and the first reason found is the one reported.
    if (geteuid() != 0)
        return "needs root: network and mount namespaces, and the service's token that only root may read";
    if (std::string why = rd_test::NamespaceUnavailableReason(); !why.empty())
        return why;
    return DesktopDriver::UnavailableReason();
}

ProgramHarness::~ProgramHarness()
{
    Stop();
}

bool ProgramHarness::Setup(const HarnessOptions& options, std::string* error)
{
    // The later methods build their paths from this copy. When Setup returns false, whatever it
    // had already started keeps running until Stop, which the destructor also calls.
    options_ = options;
    const fs::path run = options_.runDir;
    // An earlier session's pid file, logs or token in the same folder would be read as this
    // session's, so the folder starts empty.
    fs::remove_all(run);
    fs::create_directories(run / "bin");
    fs::create_directories(run / "home");
    fs::create_directories(run / "runtime");
    // This becomes XDG_RUNTIME_DIR, which is expected to be accessible to its owner alone.
    fs::permissions(run / "runtime", fs::perms::owner_all);
    std::ofstream(run / "scenario.json") << options_.scenario;
    {
        // The inner scope closes the stream, so the script is completely on disk before anything
        // runs it.
        std::ofstream wrapper(run / "bin" / "zt-standin");
        wrapper << ServiceWrapper(options_.binDir + "/zt-standin", run.string());
    }
    fs::permissions(run / "bin" / "zt-standin", fs::perms::owner_all);
    fs::create_symlink(options_.binDir + "/vci-standin", run / "bin" / "vci-standin");

    desktop_ = std::make_unique<DesktopDriver>();
    // The X server's socket lives in the run folder, out of reach of every other X server here.
    if (!desktop_->Start(".", error, run.string()))
        return false;
    if (!probe_.Open(desktop_->Display())) {
        *error = "cannot open the display " + desktop_->Display();
        return false;
    }
    // The display must already be up here, because its socket folder is one of the arguments.
    std::vector<std::string> argv = {"/bin/bash",  options_.sourceDir + "/scripts/netns-session.sh",
                                     "hold",       run.string(),
                                     "--bin",      (run / "bin").string(),
                                     "--scenario", (run / "scenario.json").string(),
                                     "--parent",   std::to_string(getpid()),
                                     "--x11-dir",  desktop_->SocketDir()};
    // Each extra argument gets its own --vci-arg in front, so {"--flood", "2000/1"} becomes four
    // entries and a value that starts with dashes stays tied to its flag.
    for (const auto& arg : options_.vciArgs) {
        argv.push_back("--vci-arg");
        argv.push_back(arg);
    }
    if (!session_.Start(argv, {}, error))
        return false;
    std::string line;
    if (!session_.WaitForLine("ready", 30000, &line)) {
        *error = "the private network did not come up: " + line + " " + ReadFile(run / "zt-standin.err");
        return false;
    }
    // Read only after "ready" has been seen. The >> operator stops at white space, so a newline at
    // the end of the file does not get into the request header that ServiceGet builds.
    std::ifstream(run / "zt-home" / "authtoken.secret") >> token_;
    if (Windows()) {
        std::string output;
        if (!rd_test::RunCommand({"/bin/bash", options_.sourceDir + "/scripts/wine_session.sh", "copy",
                                  options_.winePrefixTemplate, WinePrefix(), (run / "zt-home").string()},
                                 60000, &output)) {
            *error = "the Wine prefix could not be copied: " + output;
            return false;
        }
    }
    return true;
}

std::string ProgramHarness::WinePrefix() const
{
    return (fs::path(options_.runDir) / "wine-prefix").string();
}

bool ProgramHarness::StartProgram(std::string* error, int timeoutMs)
{
    // Everything after "pc" and the run folder is the command to run there. The env call drops the
    // three XDG folders, so that a value inherited from the caller cannot lead the program's files
    // away from the session's HOME.
    const fs::path run = options_.runDir;
    // HOME and the runtime folder are the session's own, so that whatever the program writes shows.
    std::vector<std::string> argv = {"/bin/bash",
                                     options_.sourceDir + "/scripts/netns-session.sh",
                                     "pc",
                                     run.string(),
                                     "/usr/bin/env",
                                     "-u",
                                     "XDG_CONFIG_HOME",
                                     "-u",
                                     "XDG_CACHE_HOME",
                                     "-u",
                                     "XDG_DATA_HOME",
                                     "DISPLAY=" + desktop_->Display(),
                                     "XAUTHORITY=",
                                     "HOME=" + (run / "home").string(),
                                     "XDG_RUNTIME_DIR=" + (run / "runtime").string()};
    if (Windows()) {
        // The Wine server of a fresh prefix and its helper processes start first.
        timeoutMs = std::max(timeoutMs, 60000);
        // Must be taken before the launch: PrefixFilesWritten reports the difference from this
        // list, so a file the program wrote earlier than the snapshot would go unnoticed.
        driveCBefore_ = FileStamps(fs::path(WinePrefix()) / "drive_c");
        argv.insert(argv.end(),
                    {"/bin/bash", options_.sourceDir + "/scripts/wine_session.sh", "run", WinePrefix(),
                     options_.windowsBinDir + "/remote-diagnostic.exe"});
    } else {
        // The first entry is still an assignment read by env; the program's path after it is the
        // command.
        argv.insert(argv.end(), {"QT_QPA_PLATFORM=xcb", options_.binDir + "/" + options_.program});
    }
    // Watching begins before the process does, so that a window mapped very early is not missed.
    probe_.WatchMaps();
    auto start = Clock::now();
    if (!program_.Start(argv, rd_test::LoggedTo((run / "program.log").string()))) {
        *error = "cannot start the program";
        return false;
    }
    window_ = probe_.WaitForMap(program_.Pid(), 700, timeoutMs);
    // Set on a timeout too, where it holds the time waited and not a start time.
    startMs_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (window_ == 0) {
        *error = "no main window within " + std::to_string(timeoutMs) + " ms";
        // Tells a slow or broken program from a session whose X server or network went away during
        // the wait.
        if (std::string fault = HarnessFault(); !fault.empty())
            *error += " (harness: " + fault + ")";
        return false;
    }
    // The first paint and the worker's first line follow the map; a user's first click comes later too.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

bool ProgramHarness::Click(int x, int y)
{
    return desktop_->Click(window_, x, y);
}

bool ProgramHarness::ShowSessionPage()
{
    return Click(kSessionOption.x, kSessionOption.y);
}
bool ProgramHarness::ShowChatPage()
{
    return Click(kChatOption.x, kChatOption.y);
}
bool ProgramHarness::ClickConnect()
{
    return Click(kConnectButton.x, kConnectButton.y);
}
bool ProgramHarness::ClickDisconnect()
{
    return Click(kDisconnectButton.x, kDisconnectButton.y);
}

bool ProgramHarness::Connect(const std::string& number)
{
    // The dialog is recognised by a rise in the program's window count, so the count has to be
    // taken before the click.
    const size_t before = desktop_->WindowsOf(program_.Pid()).size();
    if (!ShowSessionPage() || !ClickConnect())
        return false;
    if (!WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 3000, 200))
        return false; // the button was disabled: no dialog
    // The dialog takes the keyboard focus once shown, as a user waits to see it before typing.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    desktop_->TypeText(number);
    return desktop_->Key("Return");
}

bool ProgramHarness::SendChat(const std::string& text)
{
    if (!ShowChatPage() || !Click(kMessageInput.x, kMessageInput.y))
        return false;
    desktop_->TypeText(text);
    return desktop_->Key("Return");
}

bool ProgramHarness::SwitchLanguage(int index)
{
    const size_t before = desktop_->WindowsOf(program_.Pid()).size();
    if (!Click(kMenuButton.x, kMenuButton.y))
        return false;
    if (!WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 3000, 200))
        return false;
    // The menu is taken to be a window of the program other than the main one and narrower than
    // 400 pixels. The two entries share its height, so the click goes to the middle of the upper
    // or lower half: with y 100 and height 80, index 0 clicks at 120 and any other index at 160.
    // These are screen coordinates, hence xdotool directly and not Click, which works on window_.
    for (unsigned long w : desktop_->WindowsOf(program_.Pid())) {
        ScreenRect menu;
        if (w != window_ && desktop_->Geometry(w, menu) && menu.width < 400) {
            int y = menu.y + (index == 0 ? menu.height / 4 : menu.height * 3 / 4);
            return desktop_->Run(
                {"xdotool", "mousemove", std::to_string(menu.x + menu.width / 2), std::to_string(y), "click", "1"});
        }
    }
    return false;
}

bool ProgramHarness::ClickCloseButton()
{
    return Click(kCloseButton.x, kCloseButton.y);
}
bool ProgramHarness::CloseByWindowManager()
{
    return probe_.SendClose(window_);
}
bool ProgramHarness::Signal(int signalNumber)
{
    return program_.Signal(signalNumber);
}

bool ProgramHarness::RunWine(const std::vector<std::string>& args, int timeoutMs, std::string* output)
{
    const fs::path run = options_.runDir;
    // Uses the same namespace, display, HOME and prefix as StartProgram, so that the tool meets
    // the Wine session the program is running in.
    std::vector<std::string> argv = {"/bin/bash",    options_.sourceDir + "/scripts/netns-session.sh",
                                     "pc",           run.string(),
                                     "/usr/bin/env", "DISPLAY=" + desktop_->Display(),
                                     "XAUTHORITY=",  "HOME=" + (run / "home").string(),
                                     "/bin/bash",    options_.sourceDir + "/scripts/wine_session.sh",
                                     "run",          WinePrefix()};
    argv.insert(argv.end(), args.begin(), args.end());
    return rd_test::RunCommand(argv, timeoutMs, output);
}

bool ProgramHarness::TaskKill()
{
    std::string output;
    // Without a Windows build this returns false and runs nothing.
    return Windows() && RunWine({"taskkill", "/im", "remote-diagnostic.exe"}, 30000, &output);
}

bool ProgramHarness::EndSession()
{
    std::string output;
    return Windows() && RunWine({"wineboot", "--end-session"}, 60000, &output);
}

std::vector<std::string> ProgramHarness::PrefixFilesWritten() const
{
    std::vector<std::string> after = FileStamps(fs::path(WinePrefix()) / "drive_c");
    std::vector<std::string> changed;
    // Keeps the stamps found now but not at the start. A changed size or time makes a different
    // stamp, so both new and modified files appear; deleted files do not.
    std::set_difference(after.begin(), after.end(), driveCBefore_.begin(), driveCBefore_.end(),
                        std::back_inserter(changed));
    std::vector<std::string> written;
    for (const auto& stamp : changed) {
        // Cuts off the last two fields by searching from the end, since a path may itself contain
        // spaces: "a b.txt 12 99" gives "a b.txt".
        std::string path = stamp.substr(0, stamp.rfind(' ', stamp.rfind(' ') - 1));
        written.push_back(path);
    }
    return written;
}

std::string ProgramHarness::CopyText(int x, int y)
{
    // Claimed first, so that an older copy is never read as this one. Not under Wine: a CLIPBOARD
    // that an X client has claimed is not taken back by a copy in a Wine program (the copy never
    // arrives), so there the copy is read as it comes.
    if (!Windows())
        probe_.ClaimClipboard();
    // The results of the click and the keys are not checked; a step that failed shows only in the
    // text that comes back.
    Click(x, y);
    desktop_->Key("ctrl+a");
    desktop_->Key("ctrl+c");
    return probe_.Clipboard();
}

std::string ProgramHarness::SessionLogText()
{
    // The page has to be in front first, because CopyText clicks at a fixed position whatever is
    // shown there.
    ShowSessionPage();
    return CopyText(kInfoBox.x, kInfoBox.y);
}

std::string ProgramHarness::ChatText()
{
    ShowChatPage();
    return CopyText(kMessageList.x, kMessageList.y);
}

bool ProgramHarness::WaitForExit(int timeoutMs, int* status)
{
    return program_.WaitForExit(timeoutMs, status);
}

bool ProgramHarness::KillService(double comebackSeconds)
{
    const fs::path run = options_.runDir;
    // Written before the kill, because the wrapper reads it as soon as it sees the child's death.
    // The value goes straight to sleep, so 0.5 means half a second.
    std::ofstream(run / "zt-standin.comeback") << comebackSeconds << "\n";
    pid_t pid = 0;
    std::ifstream(run / "zt-standin.pid") >> pid;
    // A missing or unreadable pid file leaves pid at 0, and kill with 0 would signal the harness's
    // own process group, so only a positive pid is used.
    return pid > 0 && kill(pid, SIGKILL) == 0;
}

bool ProgramHarness::PauseService(bool paused)
{
    pid_t pid = 0;
    std::ifstream(fs::path(options_.runDir) / "zt-standin.pid") >> pid;
    // The pid is read afresh on each call, since the service has a new one after a comeback.
    // SIGCONT does nothing to a process that is not stopped, so callers may resume without knowing
    // whether it was paused.
    return pid > 0 && kill(pid, paused ? SIGSTOP : SIGCONT) == 0;
}

namespace {
bool ServiceGet(const std::string& sourceDir, const std::string& runDir, const std::string& token,
                const std::string& path, std::string* body)
{
    return rd_test::RunCommand({"/bin/bash", sourceDir + "/scripts/netns-session.sh", "pc", runDir, "curl", "-sf", "-m",
                                "3", "-H", "X-ZT1-Auth: " + token, "http://127.0.0.1:9993" + path},
                               5000, body);
}
} // namespace

bool ProgramHarness::ServiceAnswers()
{
    std::string body;
    return ServiceGet(options_.sourceDir, options_.runDir, token_, "/status", &body) && !body.empty();
}

std::string ProgramHarness::JoinedNetworks()
{
    std::string body;
    // A service that has joined nothing still answers with a JSON text, so an empty string is left
    // to mean that no answer came.
    if (!ServiceGet(options_.sourceDir, options_.runDir, token_, "/network", &body))
        return {};
    return body;
}

bool ProgramHarness::SayFromInterface(const std::string& line)
{
    std::ofstream say(fs::path(options_.runDir) / "vci.in");
    // std::endl flushes, so a failed write already shows in the stream state returned below.
    say << line << std::endl;
    return static_cast<bool>(say);
}

std::string ProgramHarness::ServiceLog() const
{
    return ReadFile(fs::path(options_.runDir) / "zt-standin.log");
}
std::string ProgramHarness::InterfaceLog() const
{
    return ReadFile(fs::path(options_.runDir) / "vci-standin.log");
}
std::string ProgramHarness::ProgramLog() const
{
    return ReadFile(fs::path(options_.runDir) / "program.log");
}

long ProgramHarness::RssKiBOf(pid_t pid)
{
    // For a process that is gone the file does not open, the loop never runs and the result is -1.
    // The same comes back for a zombie, which has no VmRSS line.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // Drops the rest of the line, so that the next word read is again a key at the start of a
        // line.
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

double ProgramHarness::CpuSecondsOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may contain spaces and parentheses itself, so the fields are counted
    // from the last ')'. In "42 (a b) S 1" the text after it, past one space, starts with "S",
    // which is field 3.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::stringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state (3) ... utime (14), stime (15), counted from 1 over the whole line.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stol(field);
        if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    // Both counts are in clock ticks: 150 + 50 ticks at 100 per second give 2.0 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ProgramHarness::HarnessFault()
{
    // Goes from cause to consequence: when the X server ends, the probe loses its connection as
    // well, and the server's end is the more useful message. Before Setup and after Stop there is
    // no desktop_, which is reported as a fault too.
    if (!desktop_)
        return "no X server";
    if (std::string ended = desktop_->ServerEnded(); !ended.empty())
        return ended;
    if (probe_.Lost())
        return "the probe lost its connection to the X server " + desktop_->Display();
    if (!session_.Running())
        return "the private network's session ended early: " + ReadFile(fs::path(options_.runDir) / "zt-standin.err");
    return {};
}

void ProgramHarness::Stop()
{
    // The program goes first, while its display and network still exist, so that its end is not
    // caused by their loss.
    program_.Stop(5000);
    // Every Wine process of the session's prefix (its server, services, explorer), while the
    // session that holds the PC side is still there.
    if (Windows() && session_.Running()) {
        std::string output;
        rd_test::RunCommand({"/bin/bash", options_.sourceDir + "/scripts/netns-session.sh", "pc", options_.runDir,
                             "/bin/bash", options_.sourceDir + "/scripts/wine_session.sh", "stop", WinePrefix()},
                            65000, &output);
    }
    // The session's prefix is made of hard links to the template's files: it goes with the session.
    if (Windows() && !options_.runDir.empty()) {
        // The error_code form does not throw, which matters because the destructor also comes
        // through here.
        std::error_code ec;
        fs::remove_all(WinePrefix(), ec);
    }
    // The session script cleans up on TERM: stand-ins stopped, namespaces deleted.
    session_.Stop(15000);
    // The probe lets go of its connection before the server behind it is taken down. With desktop_
    // reset, methods that use it must not be called until Setup has run again.
    probe_.Close();
    desktop_.reset();
}
