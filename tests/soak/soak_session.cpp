#include "tests/soak/soak_session.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/soak/program_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The one number that the scenario gives to a network; kUnknownNumber appears in no scenario, so
// the service has nothing to match it with.
constexpr const char* kNumber = "12345678";
constexpr const char* kUnknownNumber = "87654321";

enum class Action { kConnect, kConnectUnknown, kDisconnect, kChat, kLanguage, kSessionPage, kChatPage, kWait };
enum class ServiceFault { kNone, kKill, kPause };
// The last two are the Linux build's signals; the Windows build's taskkill and session end take
// their places in its plans.
enum class WayOut { kCloseButton, kWindowManager, kTerm, kInt, kTaskkill, kEndSession };

const char* Name(Action a)
{
    switch (a) {
    case Action::kConnect:
        return "connect";
    case Action::kConnectUnknown:
        return "connect-unknown";
    case Action::kDisconnect:
        return "disconnect";
    case Action::kChat:
        return "chat";
    case Action::kLanguage:
        return "language";
    case Action::kSessionPage:
        return "session-page";
    case Action::kChatPage:
        return "chat-page";
    case Action::kWait:
        return "wait";
    }
    return "?";
}

const char* Name(WayOut w)
{
    switch (w) {
    case WayOut::kCloseButton:
        return "close-button";
    case WayOut::kWindowManager:
        return "wm-close";
    case WayOut::kTerm:
        return "SIGTERM";
    case WayOut::kInt:
        return "SIGINT";
    case WayOut::kTaskkill:
        return "taskkill";
    case WayOut::kEndSession:
        return "session-end";
    }
    return "?";
}

// What is settled before the program starts; only the language picked by a kLanguage action is
// drawn later, during the run. actions and waitsMs run in parallel, entry by entry, and must stay
// equally long.
struct Plan
{
    nlohmann::json scenario;
    bool joinedElsewhere = false;
    ServiceFault serviceFault = ServiceFault::kNone;
    int serviceFaultAfter = 0; // index of the action after which it strikes
    double faultSeconds = 0;
    std::string flood; // vci-standin's --flood RATE/SECONDS, empty for none
    std::vector<Action> actions;
    std::vector<int> waitsMs; // after each action
    WayOut wayOut = WayOut::kCloseButton;
    std::string summary;
};

Plan Draw(std::mt19937_64& random, bool windows, bool killService)
{
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Plan plan;
    std::ostringstream s;

    // A peer that floods the chat once it has heard from the PC (the window must stay responsive):
    // such a session reaches the chat for sure, with a network that comes up, no fault of the
    // service on the way, and a message sent.
    int floodSeconds = 0;
    if (chance(0.2)) {
        floodSeconds = pick(1, 3);
        plan.flood = std::to_string(pick(2, 10) * 1000) + "/" + std::to_string(floodSeconds);
    }

    nlohmann::json network = {{"number", kNumber}, {"name", "diagnosis"}};
    // Progress driven by time, as the real service's: asking for the configuration for a while,
    // then (for some) access denied until the administrator lets the PC in.
    network["requestingMs"] = pick(0, 2500);
    network["deniedMs"] = chance(0.4) ? pick(1000, 4000) : 0;
    const int status = pick(0, 9);
    network["status"] = status < 7 ? "OK" : status < 9 ? "NOT_FOUND" : "PORT_ERROR";
    const int address = pick(0, 9);
    if (floodSeconds > 0) {
        network["status"] = "OK";
        network["deniedMs"] = 0;
    }
    if (address < 8 || floodSeconds > 0)
        network["assignedAddresses"] = {"10.147.17.5/24"};
    else if (address == 8)
        network["assignedAddresses"] = nlohmann::json::array();
    else
        network["assignedAddresses"] = {"fd80:56c2:e21c::5/88"};
    if (floodSeconds > 0)
        s << "flood=" << plan.flood << " ";
    s << "network " << network["status"].get<std::string>() << " deniedMs=" << network["deniedMs"]
      << " requestingMs=" << network["requestingMs"] << " addr=" << network["assignedAddresses"].dump();
    nlohmann::json networks = nlohmann::json::array({network});
    plan.joinedElsewhere = chance(0.3);
    if (plan.joinedElsewhere) {
        // A diagnosis network an earlier run left behind (left too) and a foreign one (kept).
        networks.push_back({{"id", "5e6f7a8b9cfffff1"}, {"joined", true}});
        networks.push_back({{"id", "1122334455667788"}, {"joined", true}});
        s << " +joined-elsewhere";
    }
    nlohmann::json faults = nlohmann::json::array();
    // Faults of the polls only: listing and leaving stay sound, so that what is joined at the end
    // is the program's doing. A hang lasts until the client gives up.
    if (floodSeconds == 0 && chance(0.3)) {
        static const char* kinds[] = {"notHttp", "nonJson", "jsonNull", "close"};
        const char* kind = kinds[pick(0, 3)];
        faults.push_back(
            {{"method", "GET"}, {"path", "/network/*"}, {"skip", pick(0, 3)}, {"count", pick(1, 2)}, {kind, true}});
        s << " garbage=" << kind;
    }
    if (floodSeconds == 0 && chance(0.2)) {
        faults.push_back(
            {{"method", "GET"}, {"path", "/network/*"}, {"skip", pick(0, 3)}, {"count", 1}, {"hang", true}});
        s << " hang-poll";
    }
    if (floodSeconds == 0 && chance(0.15)) {
        faults.push_back({{"method", "GET"},
                          {"path", "/network/*"},
                          {"skip", pick(0, 2)},
                          {"count", 1},
                          {"status", 500},
                          {"body", "{}"}});
        s << " poll-500";
    }
    // A service that answers one poll a byte at a time: the call's total deadline ends it.
    if (floodSeconds == 0 && chance(0.2)) {
        const bool headers = chance(0.5);
        faults.push_back({{"method", "GET"},
                          {"path", "/network/*"},
                          {"skip", pick(0, 3)},
                          {"count", 1},
                          {headers ? "dripHeaders" : "dripBody", true},
                          {"dripMs", pick(100, 800)}});
        s << (headers ? " drip-headers" : " drip-body");
    }
    if (!plan.joinedElsewhere && chance(0.05)) {
        faults.push_back({{"path", "/status"}, {"count", 1}, {"hang", true}});
        s << " hang-at-start";
    }
    plan.scenario = {{"node", {{"address", "4f2a91c3d7"}, {"online", true}}}, {"networks", networks}};
    if (!faults.empty())
        plan.scenario["faults"] = faults;

    const int count = pick(1, 6);
    for (int i = 0; i < count; ++i) {
        const int r = pick(0, 99);
        Action a = r < 35 ? Action::kConnect
            : r < 42      ? Action::kConnectUnknown
            : r < 57      ? Action::kDisconnect
            : r < 72      ? Action::kChat
            : r < 80      ? Action::kLanguage
            : r < 86      ? Action::kSessionPage
            : r < 92      ? Action::kChatPage
                          : Action::kWait;
        plan.actions.push_back(a);
        plan.waitsMs.push_back(pick(0, 5000));
    }
    if (floodSeconds > 0) {
        for (auto [action, waitMs] : {std::pair {Action::kConnect, 6000}, std::pair {Action::kChatPage, 300},
                                      std::pair {Action::kChat, 1000 * floodSeconds + 1500}}) {
            plan.actions.push_back(action);
            plan.waitsMs.push_back(waitMs);
        }
    }
    const int f = pick(0, 9);
    plan.serviceFault = floodSeconds > 0 ? ServiceFault::kNone
        : f < 2                          ? ServiceFault::kKill
        : f < 4                          ? ServiceFault::kPause
                                         : ServiceFault::kNone;
    plan.serviceFaultAfter = pick(0, count - 1);
    plan.faultSeconds = pick(5, 30) / 10.0;
    if (killService) {
        // After the last connect: no later connect leaves what the service went away with.
        auto connect = std::find(plan.actions.rbegin(), plan.actions.rend(), Action::kConnect);
        if (connect == plan.actions.rend()) {
            plan.actions.insert(plan.actions.begin(), Action::kConnect);
            plan.waitsMs.insert(plan.waitsMs.begin(), 3000);
            connect = plan.actions.rend() - 1;
        }
        plan.serviceFault = ServiceFault::kKill;
        plan.serviceFaultAfter = static_cast<int>(plan.actions.rend() - connect) - 1;
    }
    plan.wayOut = static_cast<WayOut>(pick(0, 3));
    if (windows && plan.wayOut == WayOut::kTerm)
        plan.wayOut = WayOut::kTaskkill;
    else if (windows && plan.wayOut == WayOut::kInt)
        plan.wayOut = WayOut::kEndSession;
    s << " | actions:";
    for (size_t i = 0; i < plan.actions.size(); ++i)
        s << " " << Name(plan.actions[i]) << "+" << plan.waitsMs[i] << "ms";
    if (plan.serviceFault != ServiceFault::kNone)
        s << " | service " << (plan.serviceFault == ServiceFault::kKill ? "killed" : "frozen") << " after action "
          << plan.serviceFaultAfter << " for " << plan.faultSeconds << "s";
    s << " | out: " << Name(plan.wayOut);
    plan.summary = s.str();
    return plan;
}

// Files below dir, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code a missing folder gives an empty list in place of an exception, so a
    // folder that was not created counts as one without files.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory())
            files.push_back(fs::relative(it->path(), dir).string());
    return files;
}

} // namespace

SoakSession::SoakSession(uint64_t seed, SoakSettings settings)
    : seed_(seed)
    , settings_(std::move(settings))
{
}

SoakResult SoakSession::Run()
{
    SoakResult result;
    std::mt19937_64 random(seed_);
    const bool windows = !settings_.windowsBinDir.empty();
    Plan plan = Draw(random, windows, settings_.killService);
    result.plan = "seed " + std::to_string(seed_) + ": " + plan.summary;
    auto fail = [&](const std::string& what) { result.failures.push_back(what); };

    ProgramHarness harness;
    HarnessOptions options;
    options.binDir = settings_.binDir;
    options.sourceDir = settings_.sourceDir;
    options.runDir = settings_.runDir;
    options.windowsBinDir = settings_.windowsBinDir;
    options.winePrefixTemplate = settings_.winePrefixTemplate;
    options.scenario = plan.scenario.dump(2);
    options.vciArgs = {"--label", "VAS6154 soak", "--chat-label", "vci", "--echo"};
    if (!plan.flood.empty())
        options.vciArgs.insert(options.vciArgs.end(), {"--flood", plan.flood});
    std::string error;
    if (!harness.Setup(options, &error)) {
        fail("set-up: " + error);
        return result;
    }
    if (!harness.StartProgram(&error)) {
        fail("start: " + error);
        harness.Stop();
        return result;
    }
    bool languageSwitched = false;
    bool serviceDown = false;
    auto responsive = [&](const std::string& after) {
        double ms = harness.Probe().PingMs(harness.Window(), settings_.responseBoundMs);
        if (ms >= 0)
            return;
        // For the record: the screen as it stood, and when (if at all) the window answered again.
        harness.Desktop().SaveScreen(settings_.runDir + "/unanswered.png");
        const auto since = Clock::now();
        std::string again = "; no answer in the next 60 s either";
        while (Clock::now() - since < std::chrono::seconds(60))
            if (harness.Probe().PingMs(harness.Window(), 1000) >= 0) {
                again = "; it answered again "
                    + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count()
                                     + settings_.responseBoundMs)
                    + " ms after the ping";
                break;
            }
        fail("the window did not answer within " + std::to_string(settings_.responseBoundMs) + " ms after " + after
             + again + " (screen: unanswered.png)");
    };
    responsive("start");
    int chats = 0;
    for (size_t i = 0; i < plan.actions.size() && result.failures.empty(); ++i) {
        switch (plan.actions[i]) {
        case Action::kConnect:
            harness.Connect(kNumber);
            break;
        case Action::kConnectUnknown:
            harness.Connect(kUnknownNumber);
            break;
        case Action::kDisconnect:
            harness.ShowSessionPage();
            harness.ClickDisconnect();
            break;
        case Action::kChat:
            harness.SendChat("soak message " + std::to_string(++chats));
            break;
        case Action::kLanguage:
            if (harness.SwitchLanguage(static_cast<int>(random() % 2)))
                languageSwitched = true;
            break;
        case Action::kSessionPage:
            harness.ShowSessionPage();
            break;
        case Action::kChatPage:
            harness.ShowChatPage();
            break;
        case Action::kWait:
            break;
        }
        if (plan.serviceFault != ServiceFault::kNone && static_cast<int>(i) == plan.serviceFaultAfter) {
            if (plan.serviceFault == ServiceFault::kKill)
                serviceDown = harness.KillService(plan.faultSeconds);
            else
                serviceDown = harness.PauseService(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(plan.waitsMs[i]));
        responsive(Name(plan.actions[i]));
        if (serviceDown && plan.serviceFault == ServiceFault::kPause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(plan.faultSeconds * 1000)));
            harness.PauseService(false);
            serviceDown = false;
        }
    }
    // The service is back before the way out, so that the program can leave what it joined.
    harness.PauseService(false);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!harness.ServiceAnswers() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto wayOutStarted = Clock::now();
    switch (plan.wayOut) {
    case WayOut::kCloseButton:
        harness.ClickCloseButton();
        break;
    case WayOut::kWindowManager:
        harness.CloseByWindowManager();
        break;
    case WayOut::kTerm:
        harness.Signal(SIGTERM);
        break;
    case WayOut::kInt:
        harness.Signal(SIGINT);
        break;
    case WayOut::kTaskkill:
        if (!harness.TaskKill())
            fail("taskkill did not report success");
        break;
    case WayOut::kEndSession:
        if (!harness.EndSession())
            fail("wineboot --end-session did not report success");
        break;
    }
    // The bound counts from the way out's start: a tool's own start (Wine's) is in it.
    const int spentMs
        = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - wayOutStarted).count());
    int status = 0;
    const bool ended = harness.WaitForExit(std::max(0, settings_.exitBoundMs - spentMs), &status);
    const long long endMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - wayOutStarted).count();
    if (!ended) {
        fail("no end within " + std::to_string(settings_.exitBoundMs) + " ms after " + Name(plan.wayOut));
        harness.Desktop().SaveScreen(settings_.runDir + "/hang.png");
    } else if (WIFSIGNALED(status)) {
        fail("ended by signal " + std::to_string(WTERMSIG(status)));
    } else if (WEXITSTATUS(status) != 0) {
        fail("exit status " + std::to_string(WEXITSTATUS(status)));
    }
    // A harness that failed under the session (its X server gone) makes the session a failure
    // of its own kind: what the program did then says nothing, but it is no pass either.
    if (std::string fault = harness.HarnessFault(); !fault.empty())
        fail("harness error: " + fault);
    const std::string log = harness.ProgramLog();
    for (const char* report : {"AddressSanitizer", "runtime error:", "ThreadSanitizer", "LeakSanitizer",
                               "Unhandled exception", "wine: Unhandled"})
        if (log.find(report) != std::string::npos)
            fail(std::string("crash or sanitizer report (") + report + ") in program.log");

    // What the service holds as joined once the program has gone.
    std::string joined = harness.JoinedNetworks();
    if (joined.empty()) {
        fail("the service did not answer after the session");
    } else {
        // Only a foreign network may stay: the program leaves the diagnosis controller's alone.
        auto parsed = nlohmann::json::parse(joined, nullptr, false);
        const bool onlyForeign = plan.joinedElsewhere && parsed.is_array() && parsed.size() == 1
            && parsed[0].value("id", std::string()) == "1122334455667788";
        if (!parsed.is_array() || (!parsed.empty() && !onlyForeign)) {
            std::string ids;
            if (parsed.is_array())
                for (const auto& n : parsed)
                    ids += " " + n.value("id", std::string("?"));
            fail("networks left joined:" + (ids.empty() ? " " + joined : ids));
        }
    }
    // Files: the settings (Linux: in HOME's XDG config folder; Windows: in the working directory)
    // only after a language switch or once a network the service knows came up (the program keeps
    // its number; the unknown number is never kept); the runtime folder only the instance lock.
    const fs::path run = settings_.runDir;
    auto settingsWritten = [&](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find(kUnknownNumber) != std::string::npos)
            fail("the settings keep the number the service does not know");
        return languageSwitched || text.find(std::string("LastNetworkNumber=") + kNumber) != std::string::npos;
    };
    // The session's log: one file in the log folder (Linux: HOME's XDG state folder; Windows: the
    // prefix's Local AppData), never holding the service's token.
    auto readText = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string token = readText(run / "zt-home" / "authtoken.secret");
    auto sessionLog = [&](const std::string& file, const std::string& folder, const fs::path& path) {
        static const std::regex kName(R"(session-\d{8}-\d{6}(-\d)?\.log)");
        if (file.rfind(folder, 0) != 0 || !std::regex_match(file.substr(folder.size()), kName))
            return false;
        if (!token.empty() && readText(path).find(token) != std::string::npos)
            fail("the session log holds the service's token: " + file);
        return true;
    };
    for (const auto& file : FilesBelow(run / "work"))
        if (!(windows && file == "setting.ini" && settingsWritten(run / "work" / file)))
            fail("file written in the working directory: " + file);
    if (windows)
        for (const auto& file : harness.PrefixFilesWritten()) {
            const size_t logs = file.find("/AppData/Local/Remote Diagnostic/logs/");
            if (logs == std::string::npos
                || !sessionLog(file.substr(logs), "/AppData/Local/Remote Diagnostic/logs/",
                               fs::path(harness.WinePrefix()) / "drive_c" / file))
                fail("file written in the Wine prefix's drive C: " + file);
        }
    for (const auto& file : FilesBelow(run / "home"))
        if (!(!windows && file == ".config/remote-diagnostic/setting.ini" && settingsWritten(run / "home" / file))
            && !(!windows && sessionLog(file, ".local/state/remote-diagnostic/", run / "home" / file)))
            fail("file written in HOME: " + file);
    for (const auto& file : FilesBelow(run / "runtime"))
        if (file.size() < 5 || file.substr(file.size() - 5) != ".lock")
            fail("file written in the runtime folder: " + file);
    // The service's home: its token, its planet and the networks it keeps joined (networks.d/).
    static const std::regex kKeptNetwork(R"(networks\.d/[0-9a-f]{16}\.conf)");
    for (const auto& file : FilesBelow(run / "zt-home"))
        if (file != "authtoken.secret" && file != "planet" && !std::regex_match(file, kKeptNetwork))
            fail("file written in the service's home: " + file);
    // What happened, for the record: the service's joins and leaves, the chat lines the peer got.
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::string service = harness.ServiceLog();
    result.plan += " | seen: joins=" + std::to_string(count(service, "REQUEST POST /network/"))
        + " leaves=" + std::to_string(count(service, "REQUEST DELETE /network/"))
        + " chat-at-peer=" + std::to_string(count(harness.InterfaceLog(), "text: soak message"))
        + " flood-sent=" + std::to_string(count(harness.InterfaceLog(), "flood sent"))
        + (ended ? " end=" + std::to_string(endMs) + "ms" : std::string(" end=none"));
    if (!result.failures.empty())
        harness.Desktop().SaveScreen(settings_.runDir + "/end.png");
    harness.Stop();
    result.passed = result.failures.empty();
    return result;
}
