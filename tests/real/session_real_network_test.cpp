// How soon the session finds the vehicle interface over the real ZeroTier One service: the
// program's own session worker and discovery stage (with a recording window in place of the
// session page, so that every log line has its moment to the millisecond) on the PC side of a
// fresh private three-node network (scripts/real-zt-network.sh) for each run, vci-standin on the
// vehicle side's zt device. Each run waits a random 0-5 s between the network being ready and the
// join, so that the join meets the service's 5-second scan of the device's groups at any phase,
// as a service that has run for hours would be met. The controller authorises the PC once the
// worker reports ACCESS_DENIED. Then a warm connect on the same network.
//
// tcpdump on the PC's device records the moment the first reply reaches it; the PC's network
// record is read meanwhile to see when the service lists the reply group among the device's
// subscriptions (before or after the authorisation). Each figure is printed as "figure: NAME MS"
// and, per mode, "summary: NAME min MS median MS max MS".
//
// Linux only (the Windows program would need a Wine server inside the PC's namespaces; under Wine
// the device cannot be joined by index in any case, see platform/device_group_membership.h).
// Needs root, /dev/net/tun, tcpdump and the service; skips with the reason without. RD_REAL_RUNS
// sets the number of fresh runs per mode (default 5).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/network_environment.h"
#include "tests/session/session_test_support.h"
#include "tests/support/net_namespace.h"
#include "tests/support/real_zt_network.h"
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
// as a calendar moment.
std::optional<Clock::time_point> FirstPacketMoment(const std::vector<std::string>& lines, const std::string& device)
{
    for (const std::string& line : lines) {
        if (line.find(" " + device + " ") == std::string::npos)
            continue;
        char* end = nullptr;
        const double seconds = std::strtod(line.c_str(), &end);
        if (end == line.c_str() || seconds < 1.0e9)
            continue;
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    }
    return std::nullopt;
}

struct Mode
{
    const char* name;
    std::vector<std::string> vciArgs; // beyond --addr
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.name;
}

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
        session_test::LoadNumberedMessages();
        ASSERT_TRUE(NetworkEnvironmentStart());
    }
    void TearDown() override { NetworkEnvironmentEnd(); }

    // Waits until the window's log has a line that begins with prefix; the moment it was seen.
    static std::optional<Clock::time_point> WaitForLine(RecordingSessionWindow& window, const std::wstring& prefix,
                                                        std::chrono::milliseconds timeout, size_t from = 0)
    {
        const bool seen = window.WaitFor(timeout, [&](const auto& log, const auto&) {
            for (size_t i = from; i < log.size(); ++i)
                if (log[i].text.rfind(prefix, 0) == 0)
                    return true;
            return false;
        });
        if (!seen)
            return std::nullopt;
        return Clock::now();
    }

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
        // carries port 6154 from the vehicle side's address (the underlay carries port 9993).
        rd_test::ChildProcess tcpdump;
        ASSERT_TRUE(tcpdump.Start({"/usr/bin/env", "tcpdump", "-i", "any", "-n", "-l", "-tt", "--immediate-mode", "udp",
                                   "port", "6154", "and", "src", "host", "10.147.17.20"},
                                  pcNamespace));

        const int delay = delayMs(random);
        std::printf("run %ld: join %d ms after the network was ready\n", run, delay);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));

        // The worker thread is made on this thread inside the PC's network namespace, and so
        // lives there; the token and planet are the PC service's own files.
        rd_test::NetNamespaceEntry inside(pcNamespace);
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        RecordingSessionWindow window;
        window.ztTokenPath = net.RunDir() + "/pc-home/authtoken.secret";
        window.ztPlanetPath = net.RunDir() + "/pc-home/planet";
        window.ztPort = 9993;
        window.chatChannel = nullptr;
        window.StartWorker();
        ASSERT_TRUE(window.WaitForButton(L"btn_connect", true, 20s)) << "the worker did not reach the service";

        const auto joined = Clock::now();
        window.Connect(session_test::Wide(RealZtNetwork::kNetworkNumber).c_str());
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

        auto denied = WaitForLine(window, L"M16", 30s);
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
            connected = WaitForLine(window, L"M17", 200ms);
            if (!listed && ListsReplyGroup(PcRecord(net)))
                listed = Clock::now();
        }
        ASSERT_TRUE(connected.has_value()) << "the network did not come up";
        Figure(mode.name, "authorised_to_connected", MsBetween(authorised, *connected));
        auto found = WaitForLine(window, L"M35", 60s);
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
        auto firstReply = FirstPacketMoment(tcpdump.Lines(), device);
        ASSERT_TRUE(firstReply.has_value()) << "tcpdump saw no reply on " << device;
        Figure(mode.name, "connected_to_first_reply_at_device", MsBetween(*connected, *firstReply));
        Figure(mode.name, "first_reply_at_device_to_found", MsBetween(*firstReply, *found));
        tcpdump.Stop();

        // Warm: disconnect (the network is left) and connect again, authorised already.
        size_t lines = window.Log().size();
        SetEvent(window.disconnectEvent);
        ASSERT_TRUE(WaitForLine(window, L"M51", 20s, lines).has_value());
        ASSERT_TRUE(window.WaitForButton(L"btn_connect", true, 20s));
        lines = window.Log().size();
        window.Connect(session_test::Wide(RealZtNetwork::kNetworkNumber).c_str());
        auto warmConnected = WaitForLine(window, L"M17", 60s, lines);
        ASSERT_TRUE(warmConnected.has_value());
        auto warmFound = WaitForLine(window, L"M35", 60s, lines);
        ASSERT_TRUE(warmFound.has_value());
        Figure(mode.name, "warm_connected_to_found", MsBetween(*warmConnected, *warmFound));

        ASSERT_TRUE(window.StopWorker(30s));
        vci.Stop();
    }
    PrintSummaries(mode.name);
}

INSTANTIATE_TEST_SUITE_P(Real, RealFirstReply,
                         ::testing::Values(Mode {.name = "group", .vciArgs = {}},
                                           Mode {.name = "unicast", .vciArgs = {"--reply", "unicast"}}),
                         [](const ::testing::TestParamInfo<Mode>& row) { return std::string(row.param.name); });

} // namespace
