// rd-measure: figures of the whole program, the real remote-diagnostic under Xvfb with zt-standin
// and vci-standin in private namespaces, each beside a floor measured in the same run:
// - start to first window (process start to the main window's map), beside bare-qt-window started
//   by turns with it, at least 11 times each;
// - resident memory at idle, connected, and after 10,000 received chat messages, beside
//   bare-qt-window at idle;
// - CPU while connected and idle for --idle-seconds, beside bare-qt-window over the same seconds;
// - the flood: vci-standin sends --flood-rate chat datagrams a second for --flood-seconds; how late
//   the UI thread answers (a _NET_WM_PING round trip every 50 ms, which Qt answers from its event
//   loop on the UI thread) beside the same before the flood, memory during it, and what the chat
//   page shows afterwards, checked against the chat rules.
// - with --windows-bin, the same flood with the Windows build's remote-diagnostic.exe under Wine,
//   in the same run and by the same method: Wine's X driver answers the ping from the thread that
//   owns the window (the UI thread) when it reads its messages.
//
//   rd-measure --bin DIR --source DIR [--repetitions N] [--idle-seconds S] [--flood-rate R]
//              [--flood-seconds T] [--part start|idle|flood] [--windows-bin DIR [--wine-prefix P]]
//              --out FILE
//
// --wine-prefix: a booted prefix to copy for the Windows session (scripts/wine_session.sh boot);
// without it one is booted in a temporary folder.
//
// Writes a JSON record to --out; needs root (namespaces, the service's token).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/soak/program_harness.h"
#include "tests/support/net_namespace.h"
#include "tests/support/wait_until.h"

namespace {

using rd_test::WaitUntil;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Starts of the program and of its floor at the least, whatever --repetitions says.
constexpr int kMinStarts = 11;

constexpr const char* kScenario = R"({"node": {"address": "4f2a91c3d7", "online": true},
  "networks": [{"number": "12345678", "name": "diagnosis", "requestingPolls": 0, "status": "OK",
                "assignedAddresses": ["10.147.17.5/24"]}]})";

struct Options
{
    std::string bin;
    std::string source = ".";
    std::string out;
    int repetitions = 5;
    int idleSeconds = 60;
    int floodRate = 10000;
    int floodSeconds = 10;
    std::string part; // empty: all; else start, idle or flood
    std::string windowsBin; // set: the flood again with remote-diagnostic.exe from here, under Wine
    std::string winePrefix;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void Log(const std::string& text)
{
    std::fprintf(stderr, "rd-measure: %s\n", text.c_str());
}

json Row(const std::string& what, double value, const std::string& unit, double floor, const std::string& floorName,
         const std::string& note = "")
{
    json row = {{"what", what}, {"value", value}, {"unit", unit}, {"note", note}};
    if (floor >= 0) {
        row["floor"] = floor;
        row["floor_name"] = floorName;
    }
    return row;
}

// Connects and waits until the vehicle interface has answered discovery and the chat has had time
// to start; false when that did not happen.
bool ConnectAndWaitForChat(ProgramHarness& harness, std::string* error)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the worker's first line, the button
    if (!harness.Connect("12345678")) {
        *error = "no network ID dialog";
        return false;
    }
    if (!WaitUntil([&] { return harness.InterfaceLog().find("reply to") != std::string::npos; }, 20000)) {
        *error = "the interface was never asked";
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return true;
}

class Measurement
{
public:
    explicit Measurement(Options options)
        : options_(std::move(options))
    {
    }
    int Run();

private:
    HarnessOptions HarnessFor(const std::string& name, const std::vector<std::string>& vciArgs) const
    {
        HarnessOptions h;
        h.binDir = options_.bin;
        h.sourceDir = options_.source;
        h.runDir = (fs::temp_directory_path() / ("rd-measure-" + std::to_string(getpid()) + "-" + name)).string();
        h.scenario = kScenario;
        h.vciArgs = vciArgs;
        return h;
    }
    void StartAndMemory();
    void ConnectedIdleAndChat();
    // The flood with the Linux build, or (windows) the Windows build under Wine; its record.
    json Flood(bool windows);

    Options options_;
    json rows_ = json::array();
    json flood_;
    json floodWindows_;
    std::vector<std::string> errors_;
};

void Measurement::StartAndMemory()
{
    ProgramHarness harness;
    std::string error;
    if (!harness.Setup(HarnessFor("start", {"--label", "VAS6154 measure"}), &error)) {
        errors_.push_back("start: " + error);
        return;
    }
    std::vector<double> program, floor, programRss, floorRss;
    // The program and its floor start by turns, so that the machine's load at any moment weighs on
    // both alike, and at least kMinStarts times each: a start is tens of milliseconds, and three of
    // them moved the ratio by 0.1 between runs.
    const int starts = std::max(options_.repetitions, kMinStarts);
    for (int k = 0; k < starts; ++k) {
        for (const char* name : {"remote-diagnostic", "bare-qt-window"}) {
            harness.UseProgram(name);
            if (!harness.StartProgram(&error)) {
                errors_.push_back(std::string(name) + ": " + error);
                continue;
            }
            bool real = std::string(name) == "remote-diagnostic";
            (real ? program : floor).push_back(harness.StartMs());
            std::this_thread::sleep_for(std::chrono::seconds(2));
            (real ? programRss : floorRss).push_back(static_cast<double>(harness.RssKiB()) / 1024.0);
            harness.Signal(SIGTERM);
            int status = 0;
            if (!harness.WaitForExit(20000, &status))
                errors_.push_back(std::string(name) + " did not end after SIGTERM");
        }
    }
    Log("start " + std::to_string(Median(program)) + " ms, floor " + std::to_string(Median(floor)) + " ms");
    rows_.push_back(Row("start to first window (process start to the main window's map)", Median(program), "ms",
                        Median(floor), "bare-qt-window (one line of text in the program's font) started the same way",
                        "median of " + std::to_string(program.size()) + " starts"));
    rows_.push_back(Row("memory (RSS) at idle, 2 s after start", Median(programRss), "MiB", Median(floorRss),
                        "bare-qt-window at idle", "median of " + std::to_string(programRss.size()) + " starts"));
}

void Measurement::ConnectedIdleAndChat()
{
    ProgramHarness harness;
    std::string error;
    const std::string floodArg = "1000/10";
    if (!harness.Setup(HarnessFor("idle", {"--label", "VAS6154 measure", "--chat-label", "vci", "--flood", floodArg}),
                       &error)
        || !harness.StartProgram(&error) || !ConnectAndWaitForChat(harness, &error)) {
        errors_.push_back("connected: " + error);
        return;
    }
    // The floor idles beside the program, over the same seconds, on the same X server.
    rd_test::ChildProcess bare;
    bare.Start({"/usr/bin/env", "DISPLAY=" + harness.Desktop().Display(), "XAUTHORITY=", "QT_QPA_PLATFORM=xcb",
                "XDG_RUNTIME_DIR=" + harness.RunDir() + "/runtime", options_.bin + "/bare-qt-window"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double programBefore = harness.CpuSeconds();
    const double bareBefore = ProgramHarness::CpuSecondsOf(bare.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(options_.idleSeconds));
    const double programCpu = (harness.CpuSeconds() - programBefore) * 100.0 / options_.idleSeconds;
    const double bareCpu = (ProgramHarness::CpuSecondsOf(bare.Pid()) - bareBefore) * 100.0 / options_.idleSeconds;
    const double bareRss = static_cast<double>(ProgramHarness::RssKiBOf(bare.Pid())) / 1024.0;
    bare.Stop();
    rows_.push_back(Row("CPU over " + std::to_string(options_.idleSeconds) + " s connected and idle", programCpu, "%",
                        bareCpu, "bare-qt-window over the same seconds",
                        "the worker, the chat transport's 1 s wake-ups and the UI thread"));
    const double connectedRss = static_cast<double>(harness.RssKiB()) / 1024.0;
    rows_.push_back(Row("memory (RSS) connected and idle", connectedRss, "MiB", bareRss, "bare-qt-window at idle"));

    // 10,000 chat messages: the peer floods 1,000 a second for 10 s once the PC has spoken.
    harness.SendChat("start");
    if (!WaitUntil([&] { return harness.InterfaceLog().find("flood sent") != std::string::npos; }, 40000)) {
        errors_.push_back("the 10,000 messages were not sent");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double chatRss = static_cast<double>(harness.RssKiB()) / 1024.0;
    rows_.push_back(
        Row("memory (RSS) after 10,000 received chat messages", chatRss, "MiB", bareRss, "bare-qt-window at idle",
            "+" + std::to_string(static_cast<int>((chatRss - connectedRss) * 1024.0)) + " KiB over connected"));
    harness.ClickCloseButton();
    int status = 0;
    if (!harness.WaitForExit(30000, &status))
        errors_.push_back("the program did not end after 10,000 chat messages");
}

json Measurement::Flood(bool windows)
{
    ProgramHarness harness;
    std::string error;
    const std::string floodArg = std::to_string(options_.floodRate) + "/" + std::to_string(options_.floodSeconds);
    HarnessOptions h = HarnessFor(windows ? "flood-windows" : "flood",
                                  {"--label", "VAS6154 measure", "--chat-label", "vci", "--flood", floodArg});
    if (windows) {
        h.windowsBinDir = options_.windowsBin;
        h.winePrefixTemplate = options_.winePrefix;
    }
    const std::string build = windows ? "flood (Windows build): " : "flood: ";
    if (!harness.Setup(h, &error) || !harness.StartProgram(&error) || !ConnectAndWaitForChat(harness, &error)) {
        errors_.push_back(build + error);
        return {{"error", error}};
    }
    harness.ShowChatPage();
    std::vector<double> quiet;
    for (int k = 0; k < 60; ++k) {
        quiet.push_back(harness.Probe().PingMs(harness.Window(), 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double rssBefore = static_cast<double>(harness.RssKiB()) / 1024.0;
    harness.SendChat("go");
    std::vector<double> during;
    int unanswered = 0;
    double rssPeak = rssBefore;
    auto start = Clock::now();
    bool sent = false;
    // Pings until the flood has been sent and 3 s more, at most twice its length plus 20 s.
    while (Clock::now() - start < std::chrono::seconds(2 * options_.floodSeconds + 20)) {
        double ms = harness.Probe().PingMs(harness.Window(), 10000);
        if (ms < 0)
            ++unanswered;
        else
            during.push_back(ms);
        rssPeak = std::max(rssPeak, static_cast<double>(harness.RssKiB()) / 1024.0);
        if (!sent && harness.InterfaceLog().find("flood sent") != std::string::npos) {
            sent = true;
            start = Clock::now() - std::chrono::seconds(2 * options_.floodSeconds + 17);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    double settledMs = harness.Probe().PingMs(harness.Window(), 10000);
    const double rssAfter = static_cast<double>(harness.RssKiB()) / 1024.0;

    // What the chat page shows: every message as "vci:" and "flood N" in rising order.
    std::string text = harness.ChatText();
    harness.Desktop().SaveScreen(harness.RunDir() + "/flood-end.png");
    Log("the chat page's text: " + std::to_string(text.size()) + " bytes");
    std::stringstream lines(text);
    std::string line;
    long labels = 0, shown = 0, last = 0, maxNumber = 0, firstNumber = 0, droppedSaid = 0, droppedLines = 0;
    bool trimNote = false;
    bool ordered = true, paired = true;
    bool expectText = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "vci:") {
            paired = paired && !expectText;
            expectText = true;
            ++labels;
        } else if (line.rfind("flood ", 0) == 0) {
            paired = paired && expectText;
            expectText = false;
            long n = std::strtol(line.c_str() + 6, nullptr, 10);
            if (firstNumber == 0)
                firstNumber = n;
            ordered = ordered && n > last;
            last = n;
            maxNumber = std::max(maxNumber, n);
            ++shown;
        } else if (line.find(" messages were dropped") != std::string::npos) {
            droppedSaid += std::strtol(line.c_str(), nullptr, 10);
            ++droppedLines;
        } else if (line.find("Older messages were taken out") != std::string::npos) {
            trimNote = shown == 0 && labels == 0;
        }
    }
    std::string sentLine;
    {
        std::stringstream log(harness.InterfaceLog());
        while (std::getline(log, line))
            if (line.rfind("flood sent", 0) == 0)
                sentLine = line;
    }
    harness.ClickCloseButton();
    int status = 0;
    bool ended = harness.WaitForExit(30000, &status);

    auto fmt = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", v);
        return std::string(b);
    };
    const long total = static_cast<long>(options_.floodRate) * options_.floodSeconds;
    json flood = {{"rate", options_.floodRate}, {"seconds", options_.floodSeconds}};
    json out = json::array();
    out.push_back(windows ? "Method: a `_NET_WM_PING` round trip to the main window every 50 ms; Wine's X driver "
                            "answers it from the thread that owns the window when that thread reads its messages, "
                            "so the time is how late the UI thread gets to a waiting event."
                          : "Method: a `_NET_WM_PING` round trip to the main window every 50 ms; Qt answers it on "
                            "the UI thread from its event loop, so the time is how late the UI thread gets to a "
                            "waiting event.");
    out.push_back("Before the flood: median " + fmt(Median(quiet)) + " ms, 99th percentile "
                  + fmt(Percentile(quiet, 0.99)) + " ms (" + std::to_string(quiet.size()) + " pings).");
    out.push_back("During the flood and 3 s after it: median " + fmt(Median(during)) + " ms, 99th percentile "
                  + fmt(Percentile(during, 0.99)) + " ms, worst " + fmt(Percentile(during, 1.0)) + " ms ("
                  + std::to_string(during.size()) + " pings, " + std::to_string(unanswered)
                  + " unanswered within 10 s); ratio of the medians " + fmt(Median(during) / Median(quiet))
                  + "×; once it was over: " + fmt(settledMs) + " ms.");
    out.push_back("Memory (RSS): " + fmt(rssBefore) + " MiB before, " + fmt(rssPeak) + " MiB at the peak, "
                  + fmt(rssAfter) + " MiB after.");
    out.push_back("vci-standin: " + (sentLine.empty() ? std::string("did not report the end of its flood") : sentLine)
                  + ".");
    if (text.empty())
        out.push_back("The chat page's text could not be read: select all and copy put nothing on the clipboard "
                      "within 20 s.");
    else
        out.push_back(
            "The chat page shows " + std::to_string(shown) + " of the " + std::to_string(total) + " messages ("
            + std::to_string(labels) + " sender lines), numbers " + std::to_string(firstNumber) + " to "
            + std::to_string(maxNumber) + "; "
            + (trimNote ? "the note that older messages were taken out stands at the top; "
                        : "no note of older messages taken out; ")
            + std::to_string(droppedLines) + " line(s) saying " + std::to_string(droppedSaid)
            + " messages were dropped; " + (ordered ? "all in rising order" : "NOT in rising order") + ", "
            + (paired ? "each as its sender line and its text line" : "NOT each as sender line plus text line")
            + ". The list keeps the newest 1,000 to 1,500 appends (at least the last 500 messages); the "
              "transport drops whole datagrams only while the window is behind, and says how many; the "
              "socket's receive buffer may drop more, uncounted; nothing may be reordered or split.");
    out.push_back(std::string("The program ")
                  + (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0
                         ? "ended normally at the close button afterwards."
                         : "did NOT end normally at the close button afterwards."));
    flood["lines"] = out;
    flood["shown"] = shown;
    flood["droppedSaid"] = droppedSaid;
    flood["trimNote"] = trimNote;
    flood["ordered"] = ordered;
    flood["paired"] = paired;
    flood["quiet_median_ms"] = Median(quiet);
    flood["during_median_ms"] = Median(during);
    flood["during_p99_ms"] = Percentile(during, 0.99);
    flood["during_max_ms"] = Percentile(during, 1.0);
    flood["unanswered"] = unanswered;
    flood["rss_before_mib"] = rssBefore;
    flood["rss_peak_mib"] = rssPeak;
    flood["rss_after_mib"] = rssAfter;
    flood["ended"] = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (const auto& l : out)
        Log(l.get<std::string>());
    return flood;
}

int Measurement::Run()
{
    if (std::string why = ProgramHarness::UnavailableReason(); !why.empty()) {
        std::ofstream(options_.out) << json {{"error", why}}.dump(2);
        Log(why);
        return 2;
    }
    if (options_.part.empty() || options_.part == "start")
        StartAndMemory();
    if (options_.part.empty() || options_.part == "idle")
        ConnectedIdleAndChat();
    if (options_.part.empty() || options_.part == "flood")
        flood_ = Flood(false);
    if ((options_.part.empty() || options_.part == "flood") && !options_.windowsBin.empty()) {
        std::string booted;
        if (options_.winePrefix.empty()) {
            booted = (fs::temp_directory_path() / ("rd-measure-" + std::to_string(getpid()) + "-wine")).string();
            std::string output;
            if (rd_test::RunCommand({"/bin/bash", options_.source + "/scripts/wine_session.sh", "boot", booted}, 360000,
                                    &output))
                options_.winePrefix = booted;
            else
                errors_.push_back("flood (Windows build): the Wine prefix could not be made: " + output);
        }
        if (!options_.winePrefix.empty())
            floodWindows_ = Flood(true);
        if (!booted.empty())
            fs::remove_all(booted);
    }
    json record = {{"repetitions", options_.repetitions}, {"rows", rows_}, {"flood", flood_}, {"errors", errors_}};
    if (!floodWindows_.is_null())
        record["flood_windows"] = floodWindows_;
    if (!errors_.empty())
        record["error"] = errors_.front();
    std::ofstream(options_.out) << record.dump(2);
    for (const auto& e : errors_)
        Log("error: " + e);
    return errors_.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--bin")
            options.bin = fs::absolute(value).string();
        else if (name == "--source")
            options.source = fs::absolute(value).string();
        else if (name == "--out")
            options.out = value;
        else if (name == "--repetitions")
            options.repetitions = std::max(1, static_cast<int>(std::strtol(value.c_str(), nullptr, 10)));
        else if (name == "--idle-seconds")
            options.idleSeconds = std::max(1, static_cast<int>(std::strtol(value.c_str(), nullptr, 10)));
        else if (name == "--flood-rate")
            options.floodRate = std::max(1, static_cast<int>(std::strtol(value.c_str(), nullptr, 10)));
        else if (name == "--part")
            options.part = value;
        else if (name == "--windows-bin")
            options.windowsBin = fs::absolute(value).string();
        else if (name == "--wine-prefix")
            options.winePrefix = fs::absolute(value).string();
        else if (name == "--flood-seconds")
            options.floodSeconds = std::max(1, static_cast<int>(std::strtol(value.c_str(), nullptr, 10)));
        else {
            std::fprintf(stderr, "rd-measure: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    if (options.bin.empty() || options.out.empty()) {
        std::fprintf(stderr, "rd-measure: --bin DIR and --out FILE are needed\n");
        return 2;
    }
    return Measurement(options).Run();
}
