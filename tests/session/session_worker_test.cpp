// The session worker against zt-standin: start-up, connect attempts and their outcomes, disconnect
// and quit, each seen through the log lines and button changes of a recording session window and
// the requests the stand-in served. The worker runs on virtual time (tests/session/
// virtual_session_clock.h): its polls, watches and checks come as soon as the test waits for what
// they bring, at the same worker times in every run. The calls to the stand-in, its faults and
// the deadlines of closing stay real.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "chat/chat_channel.h"
#include "platform/text_conversion.h"
#include "session/session_worker.h"
#include "session/session_worker_stop.h"
#include "tests/support/net_namespace.h"
#include "tests/support/session_test_support.h"
#include "tests/support/test_platform.h"
#include "vpn/zt_network_manager.h"

using namespace std::chrono_literals;
using session_test::Wide;

namespace {

constexpr const wchar_t* kConnect = L"btn_connect";
constexpr const wchar_t* kDisconnect = L"btn_disconnect";
const LogEntry kNodeLine {L"M6 4f2a91c3d7\n", 0};
const LogEntry kJoiningTail {L"M26\n", 0};
const LogEntry kUpLine {L"M17 10.147.17.5/24\n", 0};
const LogEntry kLookingLine {L"M52\n", 0};
const LogEntry kDisconnectedLine {L"M51\n", 0};
const ButtonChange kReady {kConnect, true, true};

class SessionWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override { session_test::LoadNumberedMessages(); }

    // Starts the stand-in and the worker and waits until the worker is ready to connect.
    void StartReady(const std::string& scenario)
    {
        ASSERT_TRUE(standin_.Start(scenario));
        session_test::PointAt(window_, standin_);
        window_.StartWorker();
        ASSERT_TRUE(window_.WaitForButton(kConnect, true, 5s));
        ASSERT_EQ(window_.Log(), std::vector<LogEntry> {kNodeLine});
    }

    std::vector<std::string> JoinedNetworks()
    {
        ZTNetworkManager manager(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port());
        std::vector<NetworkStatusDto> networks;
        EXPECT_TRUE(manager.listNetworks(networks).Ok());
        std::vector<std::string> ids;
        ids.reserve(networks.size());
        for (const NetworkStatusDto& network : networks)
            ids.push_back(network.id.value_or(""));
        return ids;
    }

    std::string NetworkIdOf(const std::string& number)
    {
        return ZTNetworkManager::expandNetworkId(number, standin_.PlanetPath());
    }

    // The line that announces an attempt: the typed number and the network ID it joins.
    LogEntry JoiningLine(const std::string& number)
    {
        std::string id = NetworkIdOf(number);
        return {L"M19 " + Wide(number) + L" (M50 " + (id.empty() ? L"-" : Wide(id)) + L")\n", 0};
    }

    bool WaitForLine(const LogEntry& line, std::chrono::milliseconds timeout)
    {
        return window_.WaitFor(timeout, [&](const auto& log, const auto&) {
            return std::find(log.begin(), log.end(), line) != log.end();
        });
    }

    // Connects and waits until the network is up and the search for the interface has begun.
    void ConnectUntilUp(const wchar_t* number = L"00000001")
    {
        window_.Connect(number);
        ASSERT_TRUE(WaitForLine(kLookingLine, 10s)) << "the network did not come up";
    }

    size_t CountRequests(const std::string& method, const std::string& target)
    {
        auto requests = standin_.Requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const ZtStandinRequest& r) {
            return r.method == method && r.target == target;
        }));
    }

    ZtStandinProcess standin_;
    RecordingSessionWindow window_ {WorkerTime::kVirtual};
};

// ---- Start-up ----

struct StartupCase
{
    const char* name = "";
    const char* scenario = "{}";
    bool serviceGone = false; // nothing listens on the port
    bool tokenUnreadable = false;
    bool tokenWrong = false; // a readable token that is not the service's
    const wchar_t* cause = L""; // regular expression for the line: message 8, the cause, the code
};

class SessionWorkerStartupTest : public SessionWorkerTest, public ::testing::WithParamInterface<StartupCase>
{
};

TEST_P(SessionWorkerStartupTest, ServiceNotAnsweringIsNamedAndWatchedUntilTheQuit)
{
    const StartupCase& c = GetParam();
    ASSERT_TRUE(standin_.Start(c.scenario));
    session_test::PointAt(window_, standin_);
    if (c.tokenUnreadable)
        window_.ztTokenPath = standin_.Home() + "/no-such-token";
    if (c.tokenWrong) {
        window_.ztTokenPath = standin_.Home() + "/other-token";
        std::ofstream(window_.ztTokenPath) << "notthistoken0123456789ab\n";
    }
    if (c.serviceGone)
        standin_.Stop();
    window_.StartWorker();

    ASSERT_TRUE(window_.WaitFor(10s, [](const auto& log, const auto&) { return !log.empty(); }));
    auto log = window_.Log();
    ASSERT_EQ(log.size(), 1u);
    std::wstring cause = c.cause;
    if (c.tokenUnreadable)
        cause = std::regex_replace(
            cause, std::wregex(L"PATH"),
            std::regex_replace(Wide(window_.ztTokenPath), std::wregex(LR"([.\[\]()\\^$|?*+{}])"), L"\\$&"));
    EXPECT_TRUE(std::regex_match(log[0].text, std::wregex(cause))) << "the cause is not named";
    EXPECT_EQ(log[0].severity, 0);
    // Three more asks, each answered as the first: the cause is not written again.
    EXPECT_TRUE(window_.RunFor(std::chrono::milliseconds(3 * kServiceWatchIntervalMs)));
    EXPECT_FALSE(window_.WorkerEnded(0ms)) << "the worker keeps asking the service";
    EXPECT_EQ(window_.Log().size(), 1u);
    EXPECT_TRUE(window_.Buttons().empty());

    // Clicks set their events, nobody serves them until the service answers; the quit is served
    // at once.
    window_.Connect(L"00000001");
    window_.Signal(window_.disconnectEvent);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(window_.StopWorker(1s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(window_.Log().size(), 1u);
}

const StartupCase kStartupCases[] = {
    {.name = "nothing_listening",
     .scenario = "{}",
     .serviceGone = true,
     .cause = LR"(M8 M201( \[[^\]]*\])? M240 -1M241\n)"},
    {.name = "token_unreadable",
     .scenario = "{}",
     .tokenUnreadable = true,
     .cause = LR"(M8 M208 \[[^\]]*PATH[^\]]*\] M240 -10M241\n)"},
    {.name = "token_refused",
     .scenario = "{}",
     .tokenWrong = true,
     .cause = LR"(M8 M207( \[[^\]]*\])? M240 401M241\n)"},
    {.name = "server_error",
     .scenario = R"({"faults":[{"path":"/status","status":503}]})",
     .cause = LR"(M8 M212( \[[^\]]*\])? M240 503M241\n)"},
    {.name = "connection_closed",
     .scenario = R"({"faults":[{"path":"/status","close":true}]})",
     .cause = LR"(M8 M2[01][0-9]( \[[^\]]*\])? M240 -[0-9]+M241\n)"},
    {.name = "answer_not_http",
     .scenario = R"({"faults":[{"path":"/status","notHttp":true}]})",
     .cause = LR"(M8 M2[01][0-9]( \[[^\]]*\])? M240 -[0-9]+M241\n)"},
    {.name = "body_not_json",
     .scenario = R"({"faults":[{"path":"/status","nonJson":true}]})",
     .cause = LR"(M8 M205( \[[^\]]*\])? M240 -5M241\n)"},
    // A node status without the node's address (an empty object) is no answer of the service's.
    {.name = "answer_without_address",
     .scenario = R"({"faults":[{"path":"/status","status":200,"body":"{\"online\":true}"}]})",
     .cause = LR"(M8 M205 M240 -5M241\n)"},
};
INSTANTIATE_TEST_SUITE_P(Startup, SessionWorkerStartupTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The technician starts the service after the program: the worker, asking every 3 s, finds it
// and gives Connect without a restart.
TEST_F(SessionWorkerTest, ServiceStartedFiveSecondsLaterLeadsToConnect)
{
    ASSERT_TRUE(standin_.Start("{}"));
    session_test::PointAt(window_, standin_);
    const std::string port = std::to_string(standin_.Port());
    standin_.Stop();
    window_.StartWorker();
    ASSERT_TRUE(window_.WaitFor(5s, [](const auto& log, const auto&) { return !log.empty(); }));
    const std::wregex notRunning(LR"(M8 M201( \[[^\]]*\])? M240 -1M241\n)");
    ASSERT_EQ(window_.Log().size(), 1u);
    EXPECT_TRUE(std::regex_match(window_.Log()[0].text, notRunning)) << "not running, named as such";

    EXPECT_TRUE(window_.RunFor(5s));
    ASSERT_TRUE(standin_.Start(R"({"networks":[{"number":"00000001","requestingPolls":0}]})", {"--port", port}))
        << "port " << port << " was taken meanwhile";
    ASSERT_TRUE(window_.WaitForButton(kConnect, true, 5s)) << "the watch did not find the service";
    auto log = window_.Log();
    ASSERT_EQ(log.size(), 2u) << "the unchanged cause is written once";
    EXPECT_TRUE(std::regex_match(log[0].text, notRunning));
    EXPECT_EQ(log[1], kNodeLine);
    EXPECT_EQ(window_.Buttons(), std::vector<ButtonChange> {kReady});

    window_.Connect(L"00000001");
    EXPECT_TRUE(WaitForLine(kLookingLine, 10s)) << "connect works as after a normal start";
}

// Message 8 promises an ask every kServiceWatchIntervalMs; against a service that accepts and
// never answers (each ask ends at its 2 s deadline) the asks still start that far apart. They
// came 5 s apart before (the deadline, then the interval). The worker's time is moved on by the
// 2 s that each hanging ask takes while it is in flight; the ask itself ends at its real deadline.
TEST_F(SessionWorkerTest, TheWatchAsksAHangingServiceAtTheCadenceItPromises)
{
    constexpr uint64_t kAskDeadlineMs = 2000;
    ASSERT_TRUE(standin_.Start(R"({"faults":[{"path":"/status","hang":true}]})"));
    session_test::PointAt(window_, standin_);
    VirtualSessionClock& clock = window_.Clock();
    const uint64_t start = clock.Now();
    window_.StartWorker();
    uint64_t waited = 0;
    for (size_t ask = 1; ask <= 2; ++ask) {
        ASSERT_TRUE(standin_.WaitForRequests(ask, 5s)) << "ask " << ask << " did not come";
        const uint64_t asked = start + (ask - 1) * kServiceWatchIntervalMs;
        clock.AdvanceTo(asked + kAskDeadlineMs);
        const auto wait = window_.WorkerWait(5s, waited);
        ASSERT_TRUE(wait) << "the worker did not wait after ask " << ask;
        EXPECT_EQ(wait->until, asked + kServiceWatchIntervalMs)
            << "the next ask is not due an interval after ask " << ask << " began";
        waited = wait->id;
        clock.Release(*wait);
    }
    EXPECT_EQ(window_.Log().size(), 1u) << "the unchanged cause is written once";
    EXPECT_TRUE(window_.StopWorker(3s));
}

// The service goes away while connected and comes back: the cause is said once, both buttons are
// disabled, and the watch gives Connect back with a line once it answers again, without a restart.
struct GoneCase
{
    const char* name;
    bool connected; // up when the service goes, else waiting for authorisation
    const wchar_t* line; // regular expression
};

class SessionWorkerServiceGoneTest : public SessionWorkerTest, public ::testing::WithParamInterface<GoneCase>
{
};

TEST_P(SessionWorkerServiceGoneTest, BackIntoTheWatchUntilTheServiceAnswersAgain)
{
    const GoneCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0},
                                           {"number":"00000002","requestingPolls":0,"status":"ACCESS_DENIED"}]})"));
    const std::string port = std::to_string(standin_.Port());
    if (c.connected) {
        ASSERT_NO_FATAL_FAILURE(ConnectUntilUp());
    } else {
        window_.Connect(L"00000002");
        ASSERT_TRUE(WaitForLine({L"M16\n", 0}, 10s)) << "not waiting for authorisation";
    }
    const size_t linesBefore = window_.Log().size();
    const size_t changesBefore = window_.Buttons().size();
    standin_.Stop();

    ASSERT_TRUE(window_.WaitFor(12s, [&](const auto& log, const auto&) { return log.size() > linesBefore; }));
    auto log = window_.Log();
    ASSERT_EQ(log.size(), linesBefore + 1) << "the cause is said once";
    EXPECT_TRUE(std::regex_match(log.back().text, std::wregex(c.line))) << Utf8FromWide(log.back().text);
    EXPECT_EQ(log.back().severity, 2);
    // Both buttons go off; the two reports may reach the window some time apart (under Wine more
    // than once after the cause was logged), so each is awaited before they are compared.
    ASSERT_TRUE(window_.WaitForButton(kConnect, false, 2s, changesBefore));
    ASSERT_TRUE(window_.WaitForButton(kDisconnect, false, 2s, changesBefore));
    auto buttons = window_.Buttons();
    const std::vector<ButtonChange> disabled(buttons.begin() + static_cast<long>(changesBefore), buttons.end());
    EXPECT_EQ(disabled, (std::vector<ButtonChange> {{kDisconnect, false, false}, {kConnect, false, false}}));
    window_.Connect(L"00000001"); // Connect is disabled: a click that came through anyway is not served
    EXPECT_TRUE(window_.RunFor(std::chrono::milliseconds(2 * kServiceWatchIntervalMs)));
    EXPECT_EQ(window_.Log().size(), linesBefore + 1) << "the unchanged cause is not repeated by the watch";

    const size_t changesWhileGone = window_.Buttons().size();
    ASSERT_TRUE(standin_.Start(R"({"networks":[{"number":"00000001","requestingPolls":0}]})", {"--port", port}))
        << "port " << port << " was taken meanwhile";
    ASSERT_TRUE(window_.WaitForButton(kConnect, true, 6s, changesWhileGone))
        << "the watch did not find the service again";
    log = window_.Log();
    ASSERT_GE(log.size(), linesBefore + 3);
    EXPECT_EQ(log[linesBefore + 1], (LogEntry {L"M58\n", 0}));
    EXPECT_EQ(log[linesBefore + 2], kNodeLine);
    window_.Connect(L"00000001");
    EXPECT_TRUE(window_.WaitFor(10s, [&](const auto& lines, const auto&) {
        return std::count(lines.begin(), lines.end(), kLookingLine) == (c.connected ? 2 : 1);
    })) << "connect works again without a restart";
}

const GoneCase kGoneCases[] = {
    {.name = "while_connected",
     .connected = true,
     .line = LR"(M53 M8 M201 \[M230 127\.0\.0\.1:[0-9]+\] M240 -1M241\n)"},
    {.name = "while_waiting", .connected = false, .line = LR"(M8 M201 \[M230 127\.0\.0\.1:[0-9]+\] M240 -1M241\n)"},
};
INSTANTIATE_TEST_SUITE_P(Service, SessionWorkerServiceGoneTest, ::testing::ValuesIn(kGoneCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The service goes away while connected and is started again on its home, which keeps its joined
// networks as the real service's does: the connection's network is back joined. The session left
// it neither when the service answered again nor at a close before then (it left only while it
// could use the service), so the network stayed joined after the program.
struct ComebackCase
{
    const char* name;
    const char* scenarioBack; // the scenario of the service that comes back
    bool closeBeforeItAnswers; // close while the watch still waits for its node status
};

class SessionWorkerServiceComebackTest : public SessionWorkerTest, public ::testing::WithParamInterface<ComebackCase>
{
};

TEST_P(SessionWorkerServiceComebackTest, TheNetworkTheServiceWentAwayWithIsLeft)
{
    const ComebackCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0}]})"));
    const std::string port = std::to_string(standin_.Port());
    ASSERT_NO_FATAL_FAILURE(ConnectUntilUp());
    const size_t linesBefore = window_.Log().size();
    standin_.Stop();
    ASSERT_TRUE(window_.WaitFor(12s, [&](const auto& log, const auto&) { return log.size() > linesBefore; }))
        << "the service's going is not said";

    const size_t changesWhileGone = window_.Buttons().size();
    ASSERT_TRUE(standin_.Start(c.scenarioBack, {"--port", port})) << "port " << port << " was taken meanwhile";
    ASSERT_EQ(JoinedNetworks(), std::vector<std::string> {NetworkIdOf("00000001")})
        << "the service came back without the network it kept";
    if (c.closeBeforeItAnswers) {
        ASSERT_TRUE(window_.StopWorker(5s));
    } else {
        ASSERT_TRUE(window_.WaitForButton(kConnect, true, 6s, changesWhileGone))
            << "the watch did not find the service again";
    }
    EXPECT_EQ(CountRequests("DELETE", "/network/" + NetworkIdOf("00000001")), 1u);
    EXPECT_EQ(JoinedNetworks(), std::vector<std::string> {});
}

const ComebackCase kComebackCases[] = {
    {.name = "left_when_it_answers_again",
     .scenarioBack = R"({"networks":[{"number":"00000001","requestingPolls":0}]})",
     .closeBeforeItAnswers = false},
    {.name = "left_at_a_close_while_its_status_hangs",
     .scenarioBack = R"({"networks":[{"number":"00000001","requestingPolls":0}],
                        "faults":[{"path":"/status","hang":true}]})",
     .closeBeforeItAnswers = true},
};
INSTANTIATE_TEST_SUITE_P(Service, SessionWorkerServiceComebackTest, ::testing::ValuesIn(kComebackCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct NodeAddressCase
{
    const char* name;
    const char* scenario;
    const wchar_t* line;
};

class SessionWorkerNodeAddressTest : public SessionWorkerTest, public ::testing::WithParamInterface<NodeAddressCase>
{
};

TEST_P(SessionWorkerNodeAddressTest, InitialisationLogsTheNodeAddressAndEnablesConnectWithFocus)
{
    ASSERT_TRUE(standin_.Start(GetParam().scenario));
    session_test::PointAt(window_, standin_);
    window_.StartWorker();
    ASSERT_TRUE(window_.WaitForButton(kConnect, true, 5s));
    EXPECT_EQ(window_.Log(), (std::vector<LogEntry> {{GetParam().line, 0}}));
    EXPECT_EQ(window_.Buttons(), std::vector<ButtonChange> {kReady}) << "focus given, window not shown";
}

const NodeAddressCase kNodeAddressCases[] = {
    {.name = "ten_hex_digits", .scenario = R"({"node":{"address":"4f2a91c3d7"}})", .line = L"M6 4f2a91c3d7\n"},
    {.name = "longer_than_fifty",
     .scenario = R"({"node":{"address":"0123456789012345678901234567890123456789012345678901234567890"}})",
     .line = L"M6 01234567890123456789012345678901234567890123456789\n"},
};
INSTANTIATE_TEST_SUITE_P(NodeAddress, SessionWorkerNodeAddressTest, ::testing::ValuesIn(kNodeAddressCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- One connect attempt and its outcome ----

struct ExpectedLine
{
    const wchar_t* pattern; // regular expression for the whole text
    int severity;
};

struct ConnectCase
{
    const char* name = "";
    const char* scenario = "{}";
    bool removePlanet = false;
    std::vector<ExpectedLine> lines = {}; // after the two lines that announce the attempt
    bool networkUp = false; // else the connect button is given back
    bool joinSent = false; // the join reached the service
    bool joinAccepted = false; // the service answered the join with 200: Disconnect is offered while waiting
    bool stillJoined = false; // the attempt leaves the network joined
    bool left = false; // the attempt itself leaves the network it joined (DELETE seen)
    bool known = false; // the controller knows the network: the number is kept as the last one used
};

class SessionWorkerConnectTest : public SessionWorkerTest, public ::testing::WithParamInterface<ConnectCase>
{
};

TEST_P(SessionWorkerConnectTest, AttemptEndsAsTheServiceAnswers)
{
    const ConnectCase& c = GetParam();
    StartReady(c.scenario);
    const std::string id = NetworkIdOf("00000001");
    if (c.removePlanet)
        std::filesystem::remove(standin_.PlanetPath());

    std::vector<ButtonChange> expectedButtons = {kReady, {kConnect, false}};
    if (c.joinAccepted)
        expectedButtons.push_back({kDisconnect, true});
    if (c.networkUp) {
        expectedButtons.push_back({kDisconnect, true});
    } else {
        expectedButtons.push_back({kConnect, true});
        expectedButtons.push_back({kDisconnect, false});
    }
    window_.Connect(L"00000001");
    ASSERT_TRUE(window_.WaitFor(20s, [&](const auto&, const auto& buttons) {
        return buttons.size() >= expectedButtons.size();
    })) << "the attempt did not end";
    if (c.networkUp) {
        ASSERT_TRUE(WaitForLine(kLookingLine, 5s));
    }

    // The attempt is announced with the network ID; without a planet file one line says that no
    // ID can be formed and why, and nothing follows it.
    std::vector<LogEntry> announced = {kNodeLine};
    if (c.removePlanet)
        announced.push_back({L"M19 00000001 (M57 " + Wide(standin_.PlanetPath()) + L")\n", 2});
    else
        announced.insert(announced.end(), {JoiningLine("00000001"), kJoiningTail});
    auto log = window_.Log();
    ASSERT_EQ(log.size(), announced.size() + c.lines.size());
    EXPECT_EQ(std::vector<LogEntry>(log.begin(), log.begin() + static_cast<long>(announced.size())), announced);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        const LogEntry& line = log[announced.size() + i];
        EXPECT_TRUE(std::regex_match(line.text, std::wregex(c.lines[i].pattern)))
            << "line " << i << " does not match its pattern";
        EXPECT_EQ(line.severity, c.lines[i].severity) << "line " << i;
    }
    EXPECT_EQ(window_.Buttons(), expectedButtons);
    EXPECT_EQ(CountRequests("POST", "/network/" + id), c.joinSent ? 1u : 0u);
    EXPECT_EQ(CountRequests("DELETE", "/network/" + id), c.left ? 1u : 0u);
    EXPECT_EQ(window_.KnownNumbers(), c.known ? std::vector<std::wstring> {L"00000001"} : std::vector<std::wstring> {})
        << "only a number the controller knows is kept, once an attempt";
    auto joined = JoinedNetworks();
    EXPECT_EQ(std::find(joined.begin(), joined.end(), id) != joined.end(), c.stillJoined);

    // Closing serves the quit: every network is left before the worker ends.
    ASSERT_TRUE(window_.StopWorker(5s));
    EXPECT_TRUE(JoinedNetworks().empty());
    EXPECT_EQ(window_.Log().size(), log.size()) << "the quit writes no log line";
}

// Polls of a fresh join: the stand-in answers REQUESTING_CONFIGURATION requestingPolls times, then
// ACCESS_DENIED deniedPolls times, then its status.
const ConnectCase kConnectCases[] = {
    {.name = "access_denied_ten_times_then_ok",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0,"deniedPolls":10}]})",
     .lines = {{L"M16\n", 0}, {L"M17 10\\.147\\.17\\.5/24\n", 0}, {L"M52\n", 0}},
     .networkUp = true,
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    {.name = "requesting_configuration_then_ok",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":2,
         "assignedAddresses":["fd80:56c2:e21c:0:199:93d9:f5a0:c1b6/88","10.147.17.5/24"]}]})",
     .lines = {{L"M17 fd80:56c2:e21c:0:199:93d9:f5a0:c1b6/88, 10\\.147\\.17\\.5/24\n", 0}, {L"M52\n", 0}},
     .networkUp = true,
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    {.name = "not_found",
     .scenario = R"({"unknownNetworks":{"status":"NOT_FOUND","requestingPolls":1}})",
     .lines = {{L"M15\n", 2}},
     .joinSent = true,
     .joinAccepted = true,
     .left = true},
    {.name = "ok_without_address",
     .scenario = R"({"networks":[{"number":"00000001","assignedAddresses":[]}]})",
     .lines = {{L"M18 M214( \\[[^\\]]*\\])? M240 -12M241\n", 2}}, // "OK" without an address: its own code
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    // Only IPv6 addresses: the log says so in the error colour and Connect is given back.
    {.name = "ipv6_only_network",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0,"assignedAddresses":["fd00::5/88"]}]})",
     .lines = {{L"M18 M216 M240 -14M241\n", 2}},
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    // Addresses that are no addresses are none.
    {.name = "ok_with_texts_that_are_no_address",
     .scenario
     = R"({"networks":[{"number":"00000001","requestingPolls":0,"assignedAddresses":["abc","10.147.17.5/99"]}]})",
     .lines = {{L"M18 M214 M240 -12M241\n", 2}},
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    // The service answers the join with the record of another network: not joined as asked.
    {.name = "join_answered_with_another_network",
     .scenario
     = R"({"faults":[{"method":"POST","path":"/network/*","status":200,"body":"{\"id\":\"1122334455667788\"}"}]})",
     .lines = {{L"M18 M205 M240 -5M241\n", 2}},
     .joinSent = true},
    {.name = "no_planet_file", .scenario = R"({"networks":[{"number":"00000001"}]})", .removePlanet = true},
    {.name = "join_refused",
     .scenario = R"({"faults":[{"method":"POST","path":"/network/*","status":500}]})",
     .lines = {{L"M18 M212( \\[[^\\]]*\\])? M240 500M241\n", 2}},
     .joinSent = true},
    {.name = "join_connection_closed",
     .scenario = R"({"faults":[{"method":"POST","path":"/network/*","close":true}]})",
     .lines = {{L"M18 M2[01][0-9]( \\[[^\\]]*\\])? M240 -[0-9]+M241\n", 2}},
     .joinSent = true},
    {.name = "status_read_not_http",
     .scenario
     = R"({"networks":[{"number":"00000001"}],"faults":[{"method":"GET","path":"/network/*","notHttp":true}]})",
     .lines = {{L"M18 M2[01][0-9]( \\[[^\\]]*\\])? M240 -[0-9]+M241\n", 2}},
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true},
    {.name = "service_hangs",
     .scenario = R"({"networks":[{"number":"00000001"}],"faults":[{"method":"GET","path":"/network/*","hang":true}]})",
     .lines = {{L"M18 M2[01][0-9]( \\[[^\\]]*\\])? M240 -[0-9]+M241\n", 2}},
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true},
    // The first read answers OK; the second, which fetches the addresses, fails with its own code.
    {.name = "second_read_fails",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network/*","skip":1,"count":1,"status":500}]})",
     .lines = {{L"M18 M212( \\[[^\\]]*\\])? M240 500M241\n", 2}},
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    {.name = "second_read_below_http",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network/*","skip":1,"count":1,"close":true}]})",
     .lines = {{L"M18 M2[01][0-9]( \\[[^\\]]*\\])? M240 -[0-9]+M241\n", 2}},
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    {.name = "ok_with_null_address",
     .scenario = R"({"networks":[{"number":"00000001"}],
         "faults":[{"method":"GET","path":"/network/*","status":200,"body":"{\"id\":\"5e6f7a8b9c000001\",\"status\":\"OK\",\"assignedAddresses\":[null]}"}]})",
     .lines = {{L"M18 M214( \\[[^\\]]*\\])? M240 -12M241\n", 2}}, // "OK" without an address: its own code
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    {.name = "ok_without_address_list",
     .scenario = R"({"networks":[{"number":"00000001"}],
         "faults":[{"method":"GET","path":"/network/*","status":200,"body":"{\"id\":\"5e6f7a8b9c000001\",\"status\":\"OK\"}"}]})",
     .lines = {{L"M18 M214( \\[[^\\]]*\\])? M240 -12M241\n", 2}}, // "OK" without an address: its own code
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    {.name = "status_missing_then_ok",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network/*","count":2,"status":200,"body":"{\"id\":\"5e6f7a8b9c000001\"}"}]})",
     .lines = {{L"M17 10\\.147\\.17\\.5/24\n", 0}, {L"M52\n", 0}},
     .networkUp = true,
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
    // A listed network without an ID is skipped when every network is left.
    {.name = "listed_network_without_id",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network","count":1,"status":200,"body":"[{\"name\":\"x\"},{\"id\":null}]"}]})",
     .lines = {{L"M17 10\\.147\\.17\\.5/24\n", 0}, {L"M52\n", 0}},
     .networkUp = true,
     .joinSent = true,
     .joinAccepted = true,
     .stillJoined = true,
     .known = true},
};
INSTANTIATE_TEST_SUITE_P(Connect, SessionWorkerConnectTest, ::testing::ValuesIn(kConnectCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Sequences ----

TEST_F(SessionWorkerTest, SecondAttemptWritesAccessDeniedAgain)
{
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0,"deniedPolls":2,"status":"NOT_FOUND"}]})");
    for (int attempt = 0; attempt < 2; ++attempt) {
        size_t from = window_.Buttons().size();
        window_.Connect(L"00000001");
        ASSERT_TRUE(window_.WaitForButton(kConnect, true, 10s, from + 1)) << "attempt " << attempt;
    }
    const std::vector<LogEntry> attempt = {JoiningLine("00000001"), kJoiningTail, {L"M16\n", 0}, {L"M15\n", 2}};
    std::vector<LogEntry> expected = {kNodeLine};
    expected.insert(expected.end(), attempt.begin(), attempt.end());
    expected.insert(expected.end(), attempt.begin(), attempt.end());
    EXPECT_EQ(window_.Log(), expected);
}

TEST_F(SessionWorkerTest, IntermediateStatusIsPolledUntilTheWindowCloses)
{
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0,"status":"REQUESTING_CONFIGURATION"}]})");
    const std::string target = "/network/" + NetworkIdOf("00000001");
    window_.Connect(L"00000001");
    ASSERT_TRUE(standin_.WaitForRequests(1, 3s));
    EXPECT_TRUE(window_.RunFor(3s));
    EXPECT_EQ(CountRequests("GET", target), 3u) << "polls go on once a second";

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(window_.StopWorker(3s)) << "the quit is watched between polls";
    std::chrono::duration<double> closing = std::chrono::steady_clock::now() - start;
    EXPECT_LT(closing.count(), 2.0);
    EXPECT_EQ(window_.Log(), (std::vector<LogEntry> {kNodeLine, JoiningLine("00000001"), kJoiningTail}));
    EXPECT_EQ(window_.Buttons(), (std::vector<ButtonChange> {kReady, {kConnect, false}, {kDisconnect, true}}));
    EXPECT_TRUE(JoinedNetworks().empty());
}

// The stand-in's controller is 5e6f7a8b9c (its planet's): 5e6f7a8b9c... networks are the diagnosis
// controller's, 0123456789... belongs to someone else and stays joined.
TEST_F(SessionWorkerTest, ConnectLeavesTheDiagnosisNetworksFirstAndKeepsForeignOnes)
{
    StartReady(R"({"networks":[{"id":"5e6f7a8b9cabcdef","joined":true},
                               {"id":"0123456789abcdef","joined":true},
                               {"number":"00000001","requestingPolls":0}]})");
    const std::string ours = "/network/" + NetworkIdOf("00000001");
    ASSERT_NO_FATAL_FAILURE(ConnectUntilUp());

    auto requests = standin_.Requests();
    auto at = [&](const std::string& method, const std::string& target) {
        return std::find_if(requests.begin(), requests.end(),
                            [&](const auto& r) { return r.method == method && r.target == target; });
    };
    auto left = at("DELETE", "/network/5e6f7a8b9cabcdef");
    auto joined = at("POST", ours);
    ASSERT_NE(left, requests.end()) << "the diagnosis network an earlier run left behind is left";
    ASSERT_NE(joined, requests.end());
    EXPECT_LT(left, joined);
    EXPECT_EQ(at("DELETE", "/network/0123456789abcdef"), requests.end()) << "a foreign network is kept";
    EXPECT_EQ(JoinedNetworks(), (std::vector<std::string> {"0123456789abcdef", NetworkIdOf("00000001")}));
}

// A listed entry with a field of the wrong type is still a network: it is left before the join,
// and what was joined is left at the close, although every list holds such fields.
TEST_F(SessionWorkerTest, NetworksWithFieldsOfTheWrongTypeAreLeftAtConnectAndAtClose)
{
    StartReady(R"({"networks":[{"id":"5e6f7a8b9cabcdef","joined":true},{"number":"00000001","requestingPolls":0}],
        "faults":[{"method":"GET","path":"/network","status":200,"body":"[{\"id\":\"5e6f7a8b9cabcdef\",\"name\":5,\"assignedAddresses\":\"10.147.17.5/24\"},{\"id\":\"5e6f7a8b9c000001\",\"status\":7,\"assignedAddresses\":[1]},{\"id\":1234}]"}]})");
    const std::string ours = "/network/" + NetworkIdOf("00000001");
    ASSERT_NO_FATAL_FAILURE(ConnectUntilUp());
    auto requests = standin_.Requests();
    auto at = [&](const std::string& method, const std::string& target) {
        return std::find_if(requests.begin(), requests.end(),
                            [&](const auto& r) { return r.method == method && r.target == target; });
    };
    auto left = at("DELETE", "/network/5e6f7a8b9cabcdef");
    ASSERT_NE(left, requests.end()) << "the entry with a number as its name was not left";
    EXPECT_LT(left, at("POST", ours));

    ASSERT_TRUE(window_.StopWorker(5s));
    requests = standin_.Requests();
    auto joined = at("POST", ours);
    ASSERT_NE(joined, requests.end());
    EXPECT_TRUE(std::any_of(joined, requests.end(), [&](const auto& r) {
        return r.method == "DELETE" && r.target == ours;
    })) << "the joined network was not left at the close";
}

TEST_F(SessionWorkerTest, DisconnectStopsTheChatLeavesTheDiagnosisNetworksAndEmptiesTheLists)
{
    StartReady(R"({"networks":[{"id":"0123456789abcdef","joined":true},
                               {"number":"00000001","requestingPolls":0}]})");
    ChatChannel chat;
    window_.chatChannel = &chat;
    ASSERT_NO_FATAL_FAILURE(ConnectUntilUp());
    // A diagnosis network joined by another program meanwhile goes too; foreign ones stay.
    ASSERT_TRUE(ZTNetworkManager(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port())
                    .joinNetwork("5e6f7a8b9c543210")
                    .Ok());
    const size_t linesBefore = window_.Log().size();
    const size_t changesBefore = window_.Buttons().size();

    window_.Signal(window_.disconnectEvent);
    ASSERT_TRUE(
        window_.WaitFor(5s, [&](const auto&, const auto& buttons) { return buttons.size() >= changesBefore + 3; }));

    auto buttons = window_.Buttons();
    EXPECT_EQ(std::vector<ButtonChange>(buttons.begin() + static_cast<long>(changesBefore), buttons.end()),
              (std::vector<ButtonChange> {{kDisconnect, false}, {kConnect, true}, {kDisconnect, false}}));
    auto log = window_.Log();
    EXPECT_EQ(std::vector<LogEntry>(log.begin() + static_cast<long>(linesBefore), log.end()),
              std::vector<LogEntry> {kDisconnectedLine});
    EXPECT_EQ(WaitForSingleObject(chat.stopEvent, 0), WAIT_OBJECT_0) << "the chat is told to stop";
    EXPECT_EQ(JoinedNetworks(), std::vector<std::string> {"0123456789abcdef"});

    ASSERT_TRUE(window_.StopWorker(5s));
    window_.chatChannel = nullptr;
}

// Memberships of the reply group 239.255.1.2 in the calling thread's network namespace, as the
// kernel lists them (the group's four bytes as one little-endian word).
int ReplyGroupUsers()
{
    std::ifstream igmp("/proc/thread-self/net/igmp");
    std::string line;
    while (std::getline(igmp, line)) {
        std::istringstream fields(line);
        std::string group;
        int users = 0;
        if (fields >> group >> users && group == "0201FFEF")
            return users;
    }
    return 0;
}

// The membership that holds the reply group for a connection, in a namespace of the test's own
// (the stand-ins, the worker thread and the kernel's list all in it). The pass that finds the
// stand-in is the last one, and its own sockets are closed by the time the interface is logged:
// what holds the group then is the connection's membership.
struct MembershipCase
{
    const char* name;
    const char* device; // the device name the service gives; "" for one that does not exist
    int usersWhileDenied; // memberships while the controller has not authorised the PC yet
};

void PrintTo(const MembershipCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReplyGroupLifetime : public SessionWorkerTest, public ::testing::WithParamInterface<MembershipCase>
{
};

TEST_P(ReplyGroupLifetime, HeldFromTheDeviceOrFromOkUntilDisconnect)
{
    if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    rd_test::IsolatedLoopback loopback;
    rd_test::NetNamespaceEntry inside(loopback.Name());
    ASSERT_EQ(inside.Error(), "");
    rd_test::ChildProcess vci;
    ASSERT_TRUE(vci.Start({rd_test::BinDir() + "/vci-standin", "--addr", "127.0.0.20/8"}, loopback.Name()));
    ASSERT_TRUE(vci.WaitForLine("listening on 239.255.1.1:6154", 3000));
    std::string device = GetParam().device;
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0,"deniedPolls":3,"device":")" + device
               + R"(","assignedAddresses":["127.0.0.5/8"]}]})");
    EXPECT_EQ(ReplyGroupUsers(), 0);

    window_.Connect(L"00000001");
    ASSERT_TRUE(WaitForLine({L"M16\n", 0}, 10s)) << "no authorisation wait";
    EXPECT_EQ(ReplyGroupUsers(), GetParam().usersWhileDenied) << "while the authorisation is awaited";
    ASSERT_TRUE(WaitForLine(kLookingLine, 10s)) << "the network did not come up";
    ASSERT_TRUE(window_.WaitFor(5s, [](const auto& log, const auto&) {
        return std::any_of(log.begin(), log.end(), [](const LogEntry& e) { return e.text.rfind(L"M35", 0) == 0; });
    }));
    EXPECT_EQ(ReplyGroupUsers(), 1) << "held once while connected";

    const size_t changesBefore = window_.Buttons().size();
    window_.Signal(window_.disconnectEvent);
    ASSERT_TRUE(window_.WaitForButton(kConnect, true, 5s, changesBefore));
    EXPECT_EQ(ReplyGroupUsers(), 0) << "left at the disconnect";
    ASSERT_TRUE(window_.StopWorker(5s));
}

INSTANTIATE_TEST_SUITE_P(
    Membership, ReplyGroupLifetime,
    ::testing::Values(
        // Taken on the device by its index as soon as the join has made it, before any address.
        MembershipCase {.name = "on_the_device_from_the_join", .device = "lo", .usersWhileDenied = 1},
        // A device the system does not list: taken on the addresses once the network is up.
        MembershipCase {.name = "on_the_addresses_from_ok", .device = "", .usersWhileDenied = 0}),
    [](const ::testing::TestParamInfo<MembershipCase>& row) { return std::string(row.param.name); });

// Events signalled while the worker is busy are served lowest index first once it waits again.
// The worker is held inside its last log line of the connect (it waits on none of its events
// there) while disconnect (3) and connect (2) are set; its own discovery event (4) follows. So all
// three are signalled before its next wait begins, whatever the timing: connect comes first.
TEST_F(SessionWorkerTest, EventsWaitingTogetherAreServedLowestIndexFirst)
{
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0},{"number":"00000002","requestingPolls":0}]})");
    window_.HoldWorkerAt(kLookingLine.text);
    window_.Connect(L"00000001");
    ASSERT_TRUE(WaitForLine(kLookingLine, 10s)) << "the network did not come up";
    ASSERT_TRUE(window_.WaitUntilWorkerHeld(5s));
    window_.networkId = L"00000002";
    window_.Signal(window_.disconnectEvent);
    window_.Signal(window_.connectEvent);
    window_.ReleaseWorker();

    ASSERT_TRUE(WaitForLine(JoiningLine("00000002"), 10s)) << "the second connect was not served";
    auto log = window_.Log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[4], kLookingLine);
    EXPECT_EQ(log[5], JoiningLine("00000002")) << "connect (2) is served before disconnect (3) and discovery (4)";
    // The disconnect stays signalled and is served next (inside the new attempt), not lost.
    EXPECT_TRUE(WaitForLine(kDisconnectedLine, 10s));
}

// Closing while the service misbehaves: the call in flight is given up, and the worker (and with it
// the window) ends within the leaving budget (3 s) with a second to spare; the quit writes no log
// line. 20 diagnosis networks whose DELETE never answers took 40 s before.
struct ClosingCase
{
    const char* name;
    const char* faults;
    bool inAPoll = false; // closed in the first status poll; else 300 ms after the connect, while it leaves
};

const ClosingCase kClosingCases[] = {
    {.name = "delete_never_answers", .faults = R"([{"method": "DELETE", "hang": true}])"},
    {.name = "every_answer_drips", .faults = R"([{"path": "/network*", "dripBody": true, "dripMs": 100}])"},
    {.name = "list_drips_headers", .faults = R"([{"path": "/network", "dripHeaders": true, "dripMs": 100}])"},
    // Closed while polling a network whose status never comes: the poll in flight is given up.
    {.name = "status_poll_hangs",
     .faults = R"([{"method": "GET", "path": "/network/*", "hang": true}])",
     .inAPoll = true},
};

class SessionWorkerClosingTest : public SessionWorkerTest, public ::testing::WithParamInterface<ClosingCase>
{
};

TEST_P(SessionWorkerClosingTest, ClosingEndsWithinTheBudgetWhateverTheServiceDoes)
{
    std::string networks;
    for (int i = 0; i < 20; ++i) {
        char id[17];
        std::snprintf(id, sizeof id, "5e6f7a8b9c%06x", 0x100 + i);
        networks += std::string(i ? "," : "") + R"({"id":")" + id + R"(","joined":true})";
    }
    StartReady(R"({"networks":[)" + networks + R"(], "faults": )" + GetParam().faults + "}");
    // A connect first leaves the diagnosis networks; close while it is busy with the service.
    window_.Connect(L"00000001");
    if (GetParam().inAPoll) {
        const auto pollWait = window_.WorkerWait(10s);
        ASSERT_TRUE(pollWait) << "the worker did not wait for its first poll";
        window_.Clock().Release(*pollWait);
    }
    // Real time: the worker is then inside a call to the service that does not answer.
    std::this_thread::sleep_for(300ms);
    const size_t lines = window_.Log().size();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(window_.StopWorker(10s)) << "the worker did not end";
    std::chrono::duration<double> closing = std::chrono::steady_clock::now() - start;
    EXPECT_LT(closing.count(), 3.0 + 1.0);
    EXPECT_EQ(window_.Log().size(), lines) << "the way out writes no log line";
}

INSTANTIATE_TEST_SUITE_P(Closing, SessionWorkerClosingTest, ::testing::ValuesIn(kClosingCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A worker that cannot see the quit (held here inside a log append, as a thread stuck in a call
// would be): the window's stop gives up at its deadline, leaves the diagnosis networks from its
// own thread and keeps the foreign ones, and says that the worker was left running. Before, the
// window waited for the worker without a limit.
TEST_F(SessionWorkerTest, StopPastTheDeadlineLeavesTheNetworksFromTheCallingThread)
{
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0},
                              {"id":"0123456789abcdef","joined":true}]})");
    window_.HoldWorkerAt(L"M52");
    ConnectUntilUp();
    ASSERT_TRUE(window_.WaitUntilWorkerHeld(5s));
    std::vector<std::string> joined = JoinedNetworks();
    std::sort(joined.begin(), joined.end());
    ASSERT_EQ(joined, (std::vector<std::string> {"0123456789abcdef", NetworkIdOf("00000001")}));

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(window_.StopWorkerWithDeadline(300ms)) << "the held worker cannot have ended";
    std::chrono::duration<double> stopping = std::chrono::steady_clock::now() - start;
    EXPECT_LT(stopping.count(), 0.3 + kLeaveBudget.count() / 1000.0);
    EXPECT_TRUE(SessionWorkerLeftRunning());
    EXPECT_EQ(JoinedNetworks(), std::vector<std::string> {"0123456789abcdef"}) << "the diagnosis network stays joined";

    // Released, the worker serves the quit it was given and ends.
    window_.ReleaseWorker();
    EXPECT_TRUE(window_.StopWorker(5s));
}

// A worker that sees the quit ends within the deadline: the stop waits for it, the worker leaves.
TEST_F(SessionWorkerTest, StopWithinTheDeadlineWaitsForTheWorker)
{
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0}]})");
    ConnectUntilUp();
    EXPECT_TRUE(window_.StopWorkerWithDeadline(kWorkerStopDeadline));
    EXPECT_TRUE(JoinedNetworks().empty());
    EXPECT_EQ(CountRequests("DELETE", "/network/" + NetworkIdOf("00000001")), 1u) << "left once, by the worker";
}

// ---- While waiting for authorisation, and once connected ----

TEST_F(SessionWorkerTest, DisconnectWhileWaitingForAuthorisationEndsTheAttemptAndLeaves)
{
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0,"deniedPolls":100000}]})");
    window_.Connect(L"00000001");
    ASSERT_TRUE(WaitForLine({L"M16\n", 0}, 5s));
    EXPECT_EQ(window_.Buttons().back(), (ButtonChange {kDisconnect, true})) << "Disconnect is offered while waiting";
    ASSERT_EQ(JoinedNetworks(), std::vector<std::string> {NetworkIdOf("00000001")});

    window_.Signal(window_.disconnectEvent);
    ASSERT_TRUE(WaitForLine(kDisconnectedLine, 3s)) << "the attempt did not end";
    ASSERT_TRUE(window_.WaitForButton(kDisconnect, false, 3s, 4));
    EXPECT_EQ(window_.Buttons(),
              (std::vector<ButtonChange> {kReady,
                                          {kConnect, false},
                                          {kDisconnect, true},
                                          {kDisconnect, false},
                                          {kConnect, true},
                                          {kDisconnect, false}}));
    EXPECT_TRUE(JoinedNetworks().empty()) << "the network is left";
    const size_t polls = CountRequests("GET", "/network/" + NetworkIdOf("00000001"));
    EXPECT_TRUE(window_.RunFor(3s));
    EXPECT_EQ(CountRequests("GET", "/network/" + NetworkIdOf("00000001")), polls) << "polling goes on";
}

struct ConnectionEndCase
{
    const char* name;
    const char* faults; // played on the status reads after the two of the connect
    const wchar_t* line; // regular expression for the error line that ends the connection
    bool left = false; // the network is left at once; else it stays joined until the next connect or the quit
};

class SessionWorkerConnectionEndTest : public SessionWorkerTest, public ::testing::WithParamInterface<ConnectionEndCase>
{
};

TEST_P(SessionWorkerConnectionEndTest, StatusNoLongerOkEndsTheConnectionAndStopsTheChat)
{
    const ConnectionEndCase& c = GetParam();
    StartReady(std::string(R"({"networks":[{"number":"00000001","requestingPolls":0}],"faults":)") + c.faults + "}");
    ChatChannel chat;
    window_.chatChannel = &chat;
    ASSERT_NO_FATAL_FAILURE(ConnectUntilUp());
    const size_t changesBefore = window_.Buttons().size();

    const std::wregex ended(c.line);
    ASSERT_TRUE(window_.WaitFor(15s, [&](const auto& log, const auto&) {
        return std::any_of(log.begin(), log.end(),
                           [&](const LogEntry& e) { return e.severity == 2 && std::regex_match(e.text, ended); });
    })) << "the connection's end is not logged in the error colour";
    ASSERT_TRUE(window_.WaitForButton(kConnect, true, 3s, changesBefore));
    auto buttons = window_.Buttons();
    EXPECT_EQ(std::vector<ButtonChange>(buttons.begin() + static_cast<long>(changesBefore), buttons.end()),
              (std::vector<ButtonChange> {{kDisconnect, false}, {kConnect, true}}));
    EXPECT_EQ(WaitForSingleObject(chat.stopEvent, 0), WAIT_OBJECT_0) << "the chat is told to stop";
    const std::string id = NetworkIdOf("00000001");
    EXPECT_EQ(CountRequests("DELETE", "/network/" + id), c.left ? 1u : 0u);
    auto joined = JoinedNetworks();
    EXPECT_EQ(std::find(joined.begin(), joined.end(), id) == joined.end(), c.left);

    ASSERT_TRUE(window_.StopWorker(5s));
    window_.chatChannel = nullptr;
}

const ConnectionEndCase kConnectionEndCases[] = {
    {.name = "deauthorised",
     .faults
     = R"([{"method":"GET","path":"/network/*","skip":2,"status":200,"body":"{\"id\":\"5e6f7a8b9c000001\",\"status\":\"ACCESS_DENIED\"}"}])",
     .line = LR"(M53 M55 \(ACCESS_DENIED\)\n)",
     .left = true},
    // The controller no longer knows the network.
    {.name = "network_deleted",
     .faults
     = R"([{"method":"GET","path":"/network/*","skip":2,"status":200,"body":"{\"id\":\"5e6f7a8b9c000001\",\"status\":\"NOT_FOUND\"}"}])",
     .line = L"M53 M56 NOT_FOUND\n",
     .left = true},
    {.name = "port_error",
     .faults
     = R"([{"method":"GET","path":"/network/*","skip":2,"status":200,"body":"{\"id\":\"5e6f7a8b9c000001\",\"status\":\"PORT_ERROR\"}"}])",
     .line = L"M53 M56 PORT_ERROR\n"},
    // One failed read is forgiven; the second in a row ends the connection.
    {.name = "status_reads_fail",
     .faults = R"([{"method":"GET","path":"/network/*","skip":2,"status":503}])",
     .line = LR"(M53 M212( \[[^\]]*\])? M240 503M241\n)"},
};
INSTANTIATE_TEST_SUITE_P(ConnectionEnd, SessionWorkerConnectionEndTest, ::testing::ValuesIn(kConnectionEndCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
