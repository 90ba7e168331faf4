// How soon the session finds the vehicle interface over the real ZeroTier One service: the
// program's own session worker and discovery stage (with a recording window in place of the
// session page, so that every log line has its moment to the millisecond) on the PC side of a
// fresh private three-node network (scripts/real-zt-network.sh) for each run, vci-standin on the
// vehicle side's zt device. Each run waits a random 0-5 s between the network being ready and the
// join, so that the join meets the service's 5-second scan of the device's groups at any phase,
// as a service that has run for hours would be met. The controller authorises the PC once the
// worker reports ACCESS_DENIED. Then a warm connect on the same network.
//
// tcpdump on the PC's device records the moment the first reply reaches it (and the vehicle side's
// questions for the PC's link address, as sent there and as they reach the PC); the PC's network
// record is read meanwhile to see when the service lists the reply group among the device's
// subscriptions (before or after the authorisation). Each figure is printed as "figure: NAME MS"
// and, per mode, "summary: NAME min MS median MS max MS".
//
// Both builds: the Linux rows run the worker in this process, on a thread made inside the PC's
// network namespace; the Windows rows run the Windows build's worker (session-real-probe.exe, the
// same worker under a window that prints each report with its calendar moment) under Wine on the
// PC side, with a Wine server of the run's own started there (Wine's server holds the sockets of
// the programs it runs, so it has to live in the PC's namespace) and ended with the run. The
// Windows build is RD_WINDOWS_BUILD_DIR (its rows skip with the reason without it). Under Wine the
// device cannot be joined by index (platform/device_group_membership.h): the Windows worker falls
// back to the address membership at "OK", and its group figures show what that costs.
// Needs root, /dev/net/tun, tcpdump and the service; skips with the reason without. RD_REAL_RUNS
// sets the number of fresh runs per row (default 5).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/network_environment.h"
#include "tests/support/net_namespace.h"
#include "tests/support/real_zt_network.h"
#include "tests/support/session_test_support.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock; // tcpdump stamps packets with the calendar clock
using rd_test::RealZtNetwork;

constexpr const char* kReplyGroupMac = "01:00:5e:7f:01:02";

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string EnvValue(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The first line of tcpdump -tt -i any output that names device ("SECONDS.MICROS DEVICE In IP ...")
// and holds what, as a calendar moment.
std::optional<Clock::time_point> FirstPacketMoment(const std::vector<std::string>& lines, const std::string& device,
                                                   const std::string& what)
{
    for (const std::string& line : lines) {
        if (line.find(" " + device + " ") == std::string::npos || line.find(what) == std::string::npos)
            continue;
        char* end = nullptr;
        const double seconds = std::strtod(line.c_str(), &end);
        if (end == line.c_str() || seconds < 1.0e9)
            continue;
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    }
    return std::nullopt;
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& what)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(what) != std::string::npos ? 1 : 0;
    return count;
}

// A reply of the vehicle side, and its kernel's question for the PC's link address (ARP).
constexpr const char* kReplyPacket = " IP 10.147.17.20.";
constexpr const char* kArpForPc = "Request who-has 10.147.17.5 tell 10.147.17.20";

struct Mode
{
    const char* name; // the row's name: reply mode and build
    std::vector<std::string> vciArgs; // beyond --addr
    bool windows = false; // the Windows build's worker under Wine
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.name;
}

// The Windows build the Windows rows run: its folder, or empty with the reason in *why.
std::string WindowsBuild(std::string* why)
{
    const char* dir = std::getenv("RD_WINDOWS_BUILD_DIR");
    std::string build = dir != nullptr ? dir : "";
    struct stat info
    {
    };
    if (build.empty())
        *why = "RD_WINDOWS_BUILD_DIR names no Windows build";
    else if (::stat((build + "/tests/session-real-probe.exe").c_str(), &info) != 0)
        *why = "no " + build + "/tests/session-real-probe.exe: build the Windows tree first";
    else if (::stat((build + "/wine-emulator.sh").c_str(), &info) != 0)
        *why = "no " + build + "/wine-emulator.sh";
    else if (::stat("/usr/lib/wine/wineserver", &info) != 0)
        *why = "no Wine (/usr/lib/wine/wineserver)";
    else
        return build;
    return {};
}

// A Linux path as Wine's programs name it (drive Z: is the root).
std::string WinePath(const std::string& path)
{
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

// The session worker a run drives, on the PC side of the run's network. Moments are calendar
// moments, as tcpdump's.
class DrivenSession
{
public:
    virtual ~DrivenSession() = default;
    // Starts the worker; true once it has enabled "btn_connect" (the service answered).
    virtual bool Start(std::chrono::seconds timeout) = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual size_t LogSize() = 0;
    // The moment of the first log line from index from on that begins with prefix, waiting at most
    // timeout; none when there is none by then.
    virtual std::optional<Clock::time_point> WaitForLine(const std::wstring& prefix, std::chrono::milliseconds timeout,
                                                         size_t from = 0)
        = 0;
    // Waits until "btn_connect" is enabled again after change index from (LogSize is not it).
    virtual bool WaitForConnectEnabled(std::chrono::seconds timeout) = 0;
    // Stops the worker; true when it ended within 30 s.
    virtual bool Stop() = 0;
    // What a failure shows of the worker's side.
    virtual std::string Trace() { return {}; }
};

// The Linux build: the worker on a thread made inside the PC's network namespace (the thread that
// makes it enters the namespace first, and stays there for the run).
class InProcessSession : public DrivenSession
{
public:
    InProcessSession(const RealZtNetwork& net, const std::string& pcNamespace)
        : inside_(pcNamespace)
    {
        window_.ztTokenPath = net.RunDir() + "/pc-home/authtoken.secret";
        window_.ztPlanetPath = net.RunDir() + "/pc-home/planet";
        window_.ztPort = 9993;
        window_.chatChannel = nullptr;
    }
    bool Start(std::chrono::seconds timeout) override
    {
        if (!inside_.Entered())
            return false;
        window_.StartWorker();
        return window_.WaitForButton(L"btn_connect", true, timeout);
    }
    void Connect() override { window_.Connect(session_test::Wide(RealZtNetwork::kNetworkNumber).c_str()); }
    void Disconnect() override
    {
        buttonsBefore_ = window_.Buttons().size();
        SetEvent(window_.disconnectEvent);
    }
    size_t LogSize() override { return window_.Log().size(); }
    std::optional<Clock::time_point> WaitForLine(const std::wstring& prefix, std::chrono::milliseconds timeout,
                                                 size_t from) override
    {
        const bool seen = window_.WaitFor(timeout, [&](const auto& log, const auto&) {
            for (size_t i = from; i < log.size(); ++i)
                if (log[i].text.rfind(prefix, 0) == 0)
                    return true;
            return false;
        });
        if (!seen)
            return std::nullopt;
        return Clock::now();
    }
    bool WaitForConnectEnabled(std::chrono::seconds timeout) override
    {
        return window_.WaitForButton(L"btn_connect", true, timeout, buttonsBefore_);
    }
    bool Stop() override { return window_.StopWorker(30s); }

private:
    rd_test::NetNamespaceEntry inside_;
    RecordingSessionWindow window_;
    size_t buttonsBefore_ = 0;
};

// The Windows build: session-real-probe.exe under Wine on the PC side, its commands appended to a
// file it reads, its reports read from its output with the moments it stamped them. Its own Wine
// server (the prefix wine-prefix-real of the Windows build, booted there on first use) starts on
// the PC side with it and is ended when the run ends.
class WineProbeSession : public DrivenSession
{
public:
    WineProbeSession(const RealZtNetwork& net, std::string build)
        : net_(net)
        , build_(std::move(build))
        , commands_(net.RunDir() + "/work/probe-commands")
    {
        std::ofstream(commands_, std::ios::trunc).flush();
    }
    ~WineProbeSession() override
    {
        StopProbe();
        EndServer();
    }
    bool Start(std::chrono::seconds timeout) override
    {
        // A server of the prefix left from another run would hold the probe's sockets elsewhere.
        EndServer();
        const std::string home = net_.RunDir() + "/pc-home";
        if (!probe_.Start(
                net_.PcCommand({"/usr/bin/env", "WINEPREFIX=" + Prefix(), build_ + "/wine-emulator.sh",
                                build_ + "/tests/session-real-probe.exe", WinePath(home + "/authtoken.secret"),
                                WinePath(home + "/planet"), "9993", WinePath(commands_)})))
            return false;
        return WaitForButton(timeout, 0);
    }
    void Connect() override { Command(std::string("connect ") + RealZtNetwork::kNetworkNumber); }
    void Disconnect() override
    {
        buttonsBefore_ = buttons_.size();
        Command("disconnect");
    }
    size_t LogSize() override { return log_.size(); }
    std::optional<Clock::time_point> WaitForLine(const std::wstring& prefix, std::chrono::milliseconds timeout,
                                                 size_t from) override
    {
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        do {
            for (size_t i = from; i < log_.size(); ++i)
                if (log_[i].second.rfind(prefix, 0) == 0)
                    return log_[i].first;
        } while (ReadOne(giveUp));
        return std::nullopt;
    }
    bool WaitForConnectEnabled(std::chrono::seconds timeout) override { return WaitForButton(timeout, buttonsBefore_); }
    std::string Trace() override
    {
        std::string lines = "session-real-probe.exe's output:";
        for (const std::string& line : probe_.Lines())
            lines += "\n  " + line;
        return lines;
    }
    bool Stop() override { return StopProbe(); }

private:
    // Asks the probe to quit and waits for it (40 s), then makes sure it has gone.
    bool StopProbe()
    {
        if (probe_.Pid() <= 0)
            return true;
        Command("quit");
        const bool ended = rd_test::WaitUntil([&] { return !probe_.Running(); }, 40000, 100);
        probe_.Stop(5000);
        return ended && WIFEXITED(probe_.EndStatus()) && WEXITSTATUS(probe_.EndStatus()) == 0;
    }
    std::string Prefix() const { return build_ + "/wine-prefix-real"; }
    void EndServer() const
    {
        for (const char* how : {"-k", "-w"})
            rd_test::RunCommand({"/usr/bin/env", "WINEPREFIX=" + Prefix(), "/usr/lib/wine/wineserver", how}, 30000);
    }
    void Command(const std::string& line) const { std::ofstream(commands_, std::ios::app) << line << "\n"; }
    bool WaitForButton(std::chrono::seconds timeout, size_t from)
    {
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        do {
            for (size_t i = from; i < buttons_.size(); ++i)
                if (buttons_[i] == "btn_connect 1")
                    return true;
        } while (ReadOne(giveUp));
        return false;
    }
    // Reads one line of the probe's output before giveUp and records it; false when none came.
    bool ReadOne(std::chrono::steady_clock::time_point giveUp)
    {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        std::string line;
        if (left.count() <= 0 || !probe_.ReadLine(line, static_cast<int>(left.count())))
            return false;
        // A Windows program's text output ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        char* end = nullptr;
        const long long ms = std::strtoll(line.c_str(), &end, 10);
        const std::string rest = end != nullptr && *end == ' ' ? std::string(end + 1) : std::string();
        const Clock::time_point moment {std::chrono::milliseconds(ms)};
        if (rest.rfind("log ", 0) == 0)
            log_.emplace_back(moment, session_test::Wide(rest.substr(4)));
        else if (rest.rfind("button ", 0) == 0)
            buttons_.push_back(rest.substr(7));
        return true;
    }

    const RealZtNetwork& net_;
    std::string build_;
    std::string commands_;
    rd_test::ChildProcess probe_;
    std::vector<std::pair<Clock::time_point, std::wstring>> log_;
    std::vector<std::string> buttons_;
    size_t buttonsBefore_ = 0;
};

std::map<std::string, std::vector<double>>& Figures()
{
    static std::map<std::string, std::vector<double>> figures;
    return figures;
}

void Figure(const std::string& mode, const std::string& name, double ms)
{
    std::printf("figure: %s_%s %.0f\n", mode.c_str(), name.c_str(), ms);
    std::fflush(stdout);
    Figures()[mode + "_" + name].push_back(ms);
}

void PrintSummaries(const std::string& mode)
{
    for (auto& [name, values] : Figures()) {
        if (name.rfind(mode + "_", 0) != 0 || values.empty())
            continue;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        std::printf("summary: %s min %.0f median %.0f max %.0f (%zu runs)\n", name.c_str(), sorted.front(), median,
                    sorted.back(), n);
    }
    std::fflush(stdout);
}

class RealFirstReply : public ::testing::TestWithParam<Mode>
{
protected:
    void SetUp() override
    {
        if (auto why = RealZtNetwork::UnavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        if (!rd_test::RunCommand({"tcpdump", "--version"}, 5000))
            GTEST_SKIP() << "no tcpdump";
        if (GetParam().windows) {
            std::string why;
            windowsBuild_ = WindowsBuild(&why);
            if (windowsBuild_.empty())
                GTEST_SKIP() << why;
        }
        session_test::LoadNumberedMessages();
        ASSERT_TRUE(NetworkEnvironmentStart());
    }
    void TearDown() override { NetworkEnvironmentEnd(); }

    // The PC's record of the network, parsed; null when it cannot be read.
    static nlohmann::json PcRecord(const RealZtNetwork& net)
    {
        std::string body;
        if (!net.Api("pc", "GET", "/network/" + net.NetworkId(), &body))
            return nullptr;
        return nlohmann::json::parse(body, nullptr, false);
    }

    static bool ListsReplyGroup(const nlohmann::json& record)
    {
        if (!record.is_object() || !record.contains("multicastSubscriptions"))
            return false;
        for (const auto& group : record["multicastSubscriptions"])
            if (group.is_object() && group.value("mac", "") == kReplyGroupMac)
                return true;
        return false;
    }

    std::string windowsBuild_;
};

TEST_P(RealFirstReply, FreshRunsThenWarm)
{
    const Mode& mode = GetParam();
    const char* runsText = std::getenv("RD_REAL_RUNS");
    const long runs = std::clamp(runsText != nullptr ? std::strtol(runsText, nullptr, 10) : 5L, 1L, 20L);
    std::mt19937 random {std::random_device {}()};
    std::uniform_int_distribution<int> delayMs(0, 5000);
    const std::string bin = rd_test::BinDir();

    for (long run = 1; run <= runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RealZtNetwork net;
        std::string error;
        ASSERT_TRUE(net.Start(&error)) << error;
        const std::string pcNamespace = EnvValue(net.RunDir() + "/network.env", "NS_PC");
        ASSERT_FALSE(pcNamespace.empty());
        rd_test::ChildProcess vci;
        std::vector<std::string> vciArgv = {bin + "/vci-standin", "--addr", "10.147.17.20/24", "--label", "real"};
        vciArgv.insert(vciArgv.end(), mode.vciArgs.begin(), mode.vciArgs.end());
        ASSERT_TRUE(vci.Start(net.VciCommand(vciArgv)));
        ASSERT_TRUE(vci.WaitForLine("listening on 239.255.1.1:6154", 5000));

        // tcpdump on every device of the PC side, from before the join: the network's device is
        // made by the join and comes up later, and "any" takes it in as it comes. Only the zt device
        // carries port 6154 from the vehicle side's address (the underlay carries port 9993), and
        // the vehicle side's questions for the PC's link address (ARP). On the vehicle side, the
        // questions as its kernel sends them: the difference is what the service held back.
        rd_test::ChildProcess tcpdump;
        ASSERT_TRUE(tcpdump.Start({"/usr/bin/env", "tcpdump", "-i", "any", "-n", "-l", "-tt", "--immediate-mode",
                                   "(udp", "port", "6154", "and", "src", "host", "10.147.17.20)", "or", "arp"},
                                  pcNamespace));
        const std::string vciNamespace = EnvValue(net.RunDir() + "/network.env", "NS_VCI");
        const std::string vciDevice = EnvValue(net.RunDir() + "/network.env", "VCI_DEVICE");
        ASSERT_FALSE(vciNamespace.empty());
        rd_test::ChildProcess vciTcpdump;
        ASSERT_TRUE(vciTcpdump.Start(
            {"/usr/bin/env", "tcpdump", "-i", "any", "-n", "-l", "-tt", "--immediate-mode", "arp"}, vciNamespace));

        const int delay = delayMs(random);
        std::printf("run %ld: join %d ms after the network was ready\n", run, delay);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));

        std::unique_ptr<DrivenSession> session;
        if (mode.windows)
            session = std::make_unique<WineProbeSession>(net, windowsBuild_);
        else
            session = std::make_unique<InProcessSession>(net, pcNamespace);
        // The first Windows run boots the Wine prefix as well.
        ASSERT_TRUE(session->Start(mode.windows ? 180s : 20s))
            << "the worker did not reach the service; " << session->Trace();

        const auto joined = Clock::now();
        session->Connect();
        // The device the service made for the network (its name in the record).
        std::string device;
        ASSERT_TRUE(rd_test::WaitUntil(
            [&] {
                nlohmann::json record = PcRecord(net);
                if (record.is_object() && record.contains("portDeviceName") && record["portDeviceName"].is_string())
                    device = record["portDeviceName"].get<std::string>();
                return !device.empty();
            },
            15000, 100));

        auto denied = session->WaitForLine(L"M16", 30s);
        ASSERT_TRUE(denied.has_value()) << "no ACCESS_DENIED";
        Figure(mode.name, "join_to_access_denied", MsBetween(joined, *denied));
        const bool listedBeforeAuthorisation = ListsReplyGroup(PcRecord(net));
        const auto authorised = Clock::now();
        ASSERT_TRUE(net.Authorize("pc", true));

        // Until "Connected": the record is read meanwhile for the reply group.
        std::optional<Clock::time_point> listed;
        if (listedBeforeAuthorisation)
            listed = authorised;
        std::optional<Clock::time_point> connected;
        const auto giveUp = Clock::now() + 60s;
        while (!connected && Clock::now() < giveUp) {
            connected = session->WaitForLine(L"M17", 200ms);
            if (!listed && ListsReplyGroup(PcRecord(net)))
                listed = Clock::now();
        }
        ASSERT_TRUE(connected.has_value()) << "the network did not come up";
        Figure(mode.name, "authorised_to_connected", MsBetween(authorised, *connected));
        auto found = session->WaitForLine(L"M35", 60s);
        ASSERT_TRUE(found.has_value()) << "no interface found";
        Figure(mode.name, "connected_to_found", MsBetween(*connected, *found));
        if (!listed && ListsReplyGroup(PcRecord(net)))
            listed = Clock::now();
        std::printf("run %ld: reply group listed in the PC's record %s\n", run,
                    !listed                             ? "never (by the time it was found)"
                        : listedBeforeAuthorisation     ? "before the authorisation"
                        : *listed <= *connected + 100ms ? "between the authorisation and Connected"
                                                        : "only after Connected");
        if (listed && !listedBeforeAuthorisation)
            Figure(mode.name, "authorised_to_group_listed", MsBetween(authorised, *listed));
        tcpdump.DrainLines(500);
        auto firstReply = FirstPacketMoment(tcpdump.Lines(), device, kReplyPacket);
        ASSERT_TRUE(firstReply.has_value()) << "tcpdump saw no reply on " << device;
        Figure(mode.name, "connected_to_first_reply_at_device", MsBetween(*connected, *firstReply));
        Figure(mode.name, "first_reply_at_device_to_found", MsBetween(*firstReply, *found));
        // The vehicle side asks for the PC's link address before a unicast reply (a group reply
        // needs none): when it first asked, when a question first reached the PC, how many it sent
        // until then.
        vciTcpdump.DrainLines(200);
        const auto firstAsked = FirstPacketMoment(vciTcpdump.Lines(), vciDevice, kArpForPc);
        const auto firstHeard = FirstPacketMoment(tcpdump.Lines(), device, kArpForPc);
        if (firstAsked)
            Figure(mode.name, "connected_to_first_arp_for_pc_sent", MsBetween(*connected, *firstAsked));
        if (firstHeard)
            Figure(mode.name, "connected_to_first_arp_for_pc_at_device", MsBetween(*connected, *firstHeard));
        if (firstAsked && firstHeard) {
            size_t sent = 0;
            for (const std::string& line : vciTcpdump.Lines()) {
                const auto at = FirstPacketMoment({line}, vciDevice, kArpForPc);
                sent += at && *at <= *firstHeard ? 1 : 0;
            }
            std::printf(
                "run %ld: the vehicle side had asked for the PC's address %zu times (%zu in all) when the first "
                "question reached the PC\n",
                run, sent, CountLines(vciTcpdump.Lines(), kArpForPc));
        }
        vciTcpdump.Stop();
        tcpdump.Stop();

        // Warm: disconnect (the network is left) and connect again, authorised already.
        size_t lines = session->LogSize();
        session->Disconnect();
        ASSERT_TRUE(session->WaitForLine(L"M51", 20s, lines).has_value());
        ASSERT_TRUE(session->WaitForConnectEnabled(20s));
        lines = session->LogSize();
        session->Connect();
        auto warmConnected = session->WaitForLine(L"M17", 60s, lines);
        ASSERT_TRUE(warmConnected.has_value());
        auto warmFound = session->WaitForLine(L"M35", 60s, lines);
        ASSERT_TRUE(warmFound.has_value());
        Figure(mode.name, "warm_connected_to_found", MsBetween(*warmConnected, *warmFound));

        ASSERT_TRUE(session->Stop());
        session.reset();
        vci.Stop();
    }
    PrintSummaries(mode.name);
}

INSTANTIATE_TEST_SUITE_P(
    Real, RealFirstReply,
    ::testing::Values(Mode {.name = "group", .vciArgs = {}},
                      Mode {.name = "unicast", .vciArgs = {"--reply", "unicast"}},
                      Mode {.name = "group_windows", .vciArgs = {}, .windows = true},
                      Mode {.name = "unicast_windows", .vciArgs = {"--reply", "unicast"}, .windows = true}),
    [](const ::testing::TestParamInfo<Mode>& row) { return std::string(row.param.name); });

} // namespace
