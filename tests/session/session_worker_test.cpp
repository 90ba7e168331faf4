// The session worker against zt-standin: start-up, connect attempts and their outcomes, disconnect
// and quit, each seen through the log lines and button changes of a recording session window and
// the requests the stand-in served.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "chat/chat_channel.h"
#include "tests/session/session_test_support.h"
#include "tests/support/net_namespace.h"
#include "vpn/zt_network_manager.h"

using namespace std::chrono_literals;
using session_test::Wide;

namespace {

constexpr const wchar_t* kConnect = L"btn_connect";
constexpr const wchar_t* kDisconnect = L"btn_disconnect";
const LogEntry kNodeLine {L"M6 4f2a91c3d7\n", 0};
const LogEntry kJoiningLine {L"M19 00000001", 0};
const LogEntry kJoiningTail {L"  M26\n", 0};
const ButtonChange kReady {kConnect, true, true};

class SessionWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override { session_test::LoadNumberedMessages(); }

    // Starts the stand-in and the worker and waits until the worker is ready to connect.
    void StartReady(const std::string& scenario)
    {
        ASSERT_TRUE(standin_.start(scenario));
        session_test::PointAt(window_, standin_);
        window_.StartWorker();
        ASSERT_TRUE(window_.WaitForButton(kConnect, true, 5s));
        ASSERT_EQ(window_.Log(), std::vector<LogEntry> {kNodeLine});
    }

    std::vector<std::string> JoinedNetworks()
    {
        ZTNetworkManager manager(standin_.tokenPath(), standin_.planetPath(), standin_.port());
        std::vector<NetworkStatusDto> networks;
        EXPECT_EQ(manager.listNetworks(networks), 200);
        std::vector<std::string> ids;
        for (const NetworkStatusDto& network : networks)
            ids.push_back(network.id.value_or(""));
        return ids;
    }

    std::string NetworkIdOf(const std::string& number)
    {
        return ZTNetworkManager::expandNetworkId(number, standin_.planetPath());
    }

    size_t CountRequests(const std::string& method, const std::string& target)
    {
        auto requests = standin_.requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const ZtStandinRequest& r) {
            return r.method == method && r.target == target;
        }));
    }

    ZtStandinProcess standin_;
    RecordingSessionWindow window_;
};

// ---- Start-up ----

struct StartupCase
{
    const char* name;
    const char* scenario;
    bool serviceGone; // nothing listens on the port
    bool tokenUnreadable;
};

class SessionWorkerStartupTest : public SessionWorkerTest, public ::testing::WithParamInterface<StartupCase>
{
};

TEST_P(SessionWorkerStartupTest, ServiceNotAnsweringEndsTheWorkerAfterMessage8Alone)
{
    const StartupCase& c = GetParam();
    ASSERT_TRUE(standin_.start(c.scenario));
    session_test::PointAt(window_, standin_);
    if (c.tokenUnreadable)
        window_.ztTokenPath = standin_.home() + "/no-such-token";
    if (c.serviceGone)
        standin_.stop();
    window_.StartWorker();

    ASSERT_TRUE(window_.WorkerEnded(10s)) << "the worker must end by itself";
    EXPECT_EQ(window_.Log(), (std::vector<LogEntry> {{L"M8", 0}}));
    EXPECT_TRUE(window_.Buttons().empty());

    // Clicks still set their events; nobody serves them and closing is immediate.
    window_.Connect(L"00000001");
    SetEvent(window_.disconnectEvent);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(window_.StopWorker(1s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(window_.Log().size(), 1u);
}

const StartupCase kStartupCases[] = {
    {.name = "nothing_listening", .scenario = "{}", .serviceGone = true, .tokenUnreadable = false},
    {.name = "wrong_token", .scenario = "{}", .serviceGone = false, .tokenUnreadable = true},
    {.name = "server_error",
     .scenario = R"({"faults":[{"path":"/status","status":503}]})",
     .serviceGone = false,
     .tokenUnreadable = false},
    {.name = "connection_closed",
     .scenario = R"({"faults":[{"path":"/status","close":true}]})",
     .serviceGone = false,
     .tokenUnreadable = false},
    {.name = "answer_not_http",
     .scenario = R"({"faults":[{"path":"/status","notHttp":true}]})",
     .serviceGone = false,
     .tokenUnreadable = false},
    {.name = "body_not_json",
     .scenario = R"({"faults":[{"path":"/status","nonJson":true}]})",
     .serviceGone = false,
     .tokenUnreadable = false},
};
INSTANTIATE_TEST_SUITE_P(Startup, SessionWorkerStartupTest, ::testing::ValuesIn(kStartupCases),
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
    ASSERT_TRUE(standin_.start(GetParam().scenario));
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
    {.name = "answer_without_address",
     .scenario = R"({"faults":[{"path":"/status","status":200,"body":"{\"online\":true}"}]})",
     .line = L"M6 \n"},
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
    const char* name;
    const char* scenario;
    bool removePlanet;
    std::vector<ExpectedLine> lines; // after the two lines that announce the attempt
    bool networkUp; // else the connect button is given back
    bool joinSent; // the join reached the service
    bool stillJoined; // the attempt leaves the network joined
    std::vector<std::string> ownAddresses;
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
        std::filesystem::remove(standin_.planetPath());

    window_.Connect(L"00000001");
    const wchar_t* endButton = c.networkUp ? kDisconnect : kConnect;
    ASSERT_TRUE(window_.WaitForButton(endButton, true, 20s, 1)) << "the attempt did not end";

    auto log = window_.Log();
    ASSERT_EQ(log.size(), 3 + c.lines.size());
    EXPECT_EQ(log[0], kNodeLine);
    EXPECT_EQ(log[1], kJoiningLine);
    EXPECT_EQ(log[2], kJoiningTail);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(log[3 + i].text, std::wregex(c.lines[i].pattern)))
            << "line " << i << " does not match its pattern";
        EXPECT_EQ(log[3 + i].severity, c.lines[i].severity) << "line " << i;
    }
    EXPECT_EQ(window_.Buttons(), (std::vector<ButtonChange> {kReady, {kConnect, false}, {endButton, true}}));
    EXPECT_EQ(CountRequests("POST", "/network/" + id), c.joinSent ? 1u : 0u);
    EXPECT_EQ(CountRequests("DELETE", "/network/" + id), 0u);
    EXPECT_EQ(window_.ownAddresses, c.ownAddresses);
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
     .removePlanet = false,
     .lines = {{.pattern = L"M16\n", .severity = 0}, {.pattern = L"M17\n", .severity = 0}},
     .networkUp = true,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {"10.147.17.5/24"}},
    {.name = "requesting_configuration_then_ok",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":2,
         "assignedAddresses":["fd80:56c2:e21c:0:199:93d9:f5a0:c1b6/88","10.147.17.5/24"]}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M17\n", .severity = 0}},
     .networkUp = true,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {"fd80:56c2:e21c:0:199:93d9:f5a0:c1b6/88", "10.147.17.5/24"}},
    {.name = "not_found",
     .scenario = R"({"unknownNetworks":{"status":"NOT_FOUND","requestingPolls":1}})",
     .removePlanet = false,
     .lines = {{.pattern = L"M15\n", .severity = 2}},
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    {.name = "ok_without_address",
     .scenario = R"({"networks":[{"number":"00000001","assignedAddresses":[]}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 -12\n", .severity = 2}}, // "OK" without an address: its own code
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    {.name = "no_planet_file",
     .scenario = R"({"networks":[{"number":"00000001"}]})",
     .removePlanet = true,
     .lines = {{.pattern = L"M18 404\n", .severity = 2}},
     .networkUp = false,
     .joinSent = false,
     .stillJoined = false,
     .ownAddresses = {}},
    {.name = "join_refused",
     .scenario = R"({"faults":[{"method":"POST","path":"/network/*","status":500}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 500\n", .severity = 2}},
     .networkUp = false,
     .joinSent = true,
     .stillJoined = false,
     .ownAddresses = {}},
    {.name = "join_connection_closed",
     .scenario = R"({"faults":[{"method":"POST","path":"/network/*","close":true}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 (?!200\n)-?[0-9]+\n", .severity = 2}},
     .networkUp = false,
     .joinSent = true,
     .stillJoined = false,
     .ownAddresses = {}},
    {.name = "status_read_not_http",
     .scenario
     = R"({"networks":[{"number":"00000001"}],"faults":[{"method":"GET","path":"/network/*","notHttp":true}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 (?!200\n)-?[0-9]+\n", .severity = 2}},
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    {.name = "service_hangs",
     .scenario = R"({"networks":[{"number":"00000001"}],"faults":[{"method":"GET","path":"/network/*","hang":true}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 (?!200\n)-?[0-9]+\n", .severity = 2}},
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    // The first read answers OK; the second, which fetches the addresses, fails with its own code.
    {.name = "second_read_fails",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network/*","skip":1,"count":1,"status":500}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 500\n", .severity = 2}},
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    {.name = "second_read_below_http",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network/*","skip":1,"count":1,"close":true}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 (?!200\n)-?[0-9]+\n", .severity = 2}},
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    {.name = "ok_with_null_address",
     .scenario = R"({"networks":[{"number":"00000001"}],
         "faults":[{"method":"GET","path":"/network/*","status":200,"body":"{\"status\":\"OK\",\"assignedAddresses\":[null]}"}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 -12\n", .severity = 2}}, // "OK" without an address: its own code
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    {.name = "ok_without_address_list",
     .scenario = R"({"networks":[{"number":"00000001"}],
         "faults":[{"method":"GET","path":"/network/*","status":200,"body":"{\"status\":\"OK\"}"}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M18 -12\n", .severity = 2}}, // "OK" without an address: its own code
     .networkUp = false,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {}},
    {.name = "status_missing_then_ok",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network/*","count":2,"status":200,"body":"{\"id\":\"x\"}"}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M17\n", .severity = 0}},
     .networkUp = true,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {"10.147.17.5/24"}},
    // A listed network without an ID is skipped when every network is left.
    {.name = "listed_network_without_id",
     .scenario = R"({"networks":[{"number":"00000001","requestingPolls":0}],
         "faults":[{"method":"GET","path":"/network","count":1,"status":200,"body":"[{\"name\":\"x\"},{\"id\":null}]"}]})",
     .removePlanet = false,
     .lines = {{.pattern = L"M17\n", .severity = 0}},
     .networkUp = true,
     .joinSent = true,
     .stillJoined = true,
     .ownAddresses = {"10.147.17.5/24"}},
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
    const std::vector<LogEntry> attempt = {kJoiningLine, kJoiningTail, {L"M16\n", 0}, {L"M15\n", 2}};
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
    ASSERT_TRUE(standin_.waitForRequests(1, 3s));
    for (int i = 0; i < 50 && CountRequests("GET", target) < 3; ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_GE(CountRequests("GET", target), 3u) << "polls go on once a second";

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(window_.StopWorker(3s)) << "the quit is watched between polls";
    std::chrono::duration<double> closing = std::chrono::steady_clock::now() - start;
    EXPECT_LT(closing.count(), 2.0);
    EXPECT_EQ(window_.Log(), (std::vector<LogEntry> {kNodeLine, kJoiningLine, kJoiningTail}));
    EXPECT_EQ(window_.Buttons(), (std::vector<ButtonChange> {kReady, {kConnect, false}}));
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
    window_.Connect(L"00000001");
    ASSERT_TRUE(window_.WaitForButton(kDisconnect, true, 5s));

    auto requests = standin_.requests();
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

TEST_F(SessionWorkerTest, DisconnectStopsTheChatLeavesTheDiagnosisNetworksAndEmptiesTheLists)
{
    StartReady(R"({"networks":[{"id":"0123456789abcdef","joined":true},
                               {"number":"00000001","requestingPolls":0}]})");
    ChatChannel chat;
    window_.chatChannel = &chat;
    window_.Connect(L"00000001");
    ASSERT_TRUE(window_.WaitForButton(kDisconnect, true, 5s));
    // A diagnosis network joined by another program meanwhile goes too; foreign ones stay.
    ASSERT_EQ(
        ZTNetworkManager(standin_.tokenPath(), standin_.planetPath(), standin_.port()).joinNetwork("5e6f7a8b9c543210"),
        200);
    const size_t linesBefore = window_.Log().size();
    const size_t changesBefore = window_.Buttons().size();

    SetEvent(window_.disconnectEvent);
    ASSERT_TRUE(
        window_.WaitFor(5s, [&](const auto&, const auto& buttons) { return buttons.size() >= changesBefore + 3; }));

    auto buttons = window_.Buttons();
    EXPECT_EQ(std::vector<ButtonChange>(buttons.begin() + static_cast<long>(changesBefore), buttons.end()),
              (std::vector<ButtonChange> {{kDisconnect, false}, {kConnect, true}, {kDisconnect, false}}));
    EXPECT_EQ(window_.Log().size(), linesBefore) << "a disconnect writes no log line";
    EXPECT_EQ(WaitForSingleObject(chat.stopEvent, 0), WAIT_OBJECT_0) << "the chat is told to stop";
    EXPECT_EQ(JoinedNetworks(), std::vector<std::string> {"0123456789abcdef"});
    EXPECT_TRUE(window_.ownAddresses.empty());
    EXPECT_TRUE(window_.foundInterfaces.empty());
    EXPECT_TRUE(window_.peerAddresses.empty());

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

TEST_F(SessionWorkerTest, TheReplyGroupIsHeldFromOkUntilDisconnect)
{
    if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    // The stand-ins, the worker thread and the kernel's list all in a namespace of the test's own.
    rd_test::IsolatedLoopback loopback;
    rd_test::NetNamespaceEntry inside(loopback.name());
    ASSERT_EQ(inside.error(), "");
    rd_test::ChildProcess vci;
    ASSERT_TRUE(vci.Start({rd_test::BinDir() + "/vci-standin", "--addr", "127.0.0.20/8"}, loopback.name()));
    ASSERT_TRUE(vci.WaitForLine("listening on 239.255.1.1:6154", 3000));
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0,"assignedAddresses":["127.0.0.5/8"]}]})");
    EXPECT_EQ(ReplyGroupUsers(), 0);

    window_.Connect(L"00000001");
    ASSERT_TRUE(window_.WaitForButton(kDisconnect, true, 5s));
    // The pass that finds the stand-in is the last one, and its own sockets are closed by the time
    // the interface is logged: what holds the group afterwards is the connection's membership.
    ASSERT_TRUE(window_.WaitFor(5s, [](const auto& log, const auto&) {
        return std::any_of(log.begin(), log.end(), [](const LogEntry& e) { return e.text.rfind(L"M35", 0) == 0; });
    }));
    EXPECT_EQ(ReplyGroupUsers(), 1) << "held while connected";

    const size_t changesBefore = window_.Buttons().size();
    SetEvent(window_.disconnectEvent);
    ASSERT_TRUE(window_.WaitForButton(kConnect, true, 5s, changesBefore));
    EXPECT_EQ(ReplyGroupUsers(), 0) << "left at the disconnect";
    ASSERT_TRUE(window_.StopWorker(5s));
}

TEST_F(SessionWorkerTest, EventsWaitingTogetherAreServedLowestIndexFirst)
{
    StartReady(R"({"networks":[{"number":"00000001","requestingPolls":0}]})");
    window_.Connect(L"00000001");
    ASSERT_TRUE(window_.WaitForButton(kDisconnect, true, 5s));
    // Disconnect and connect set while the worker is busy in a discovery pass: connect (2) first.
    window_.networkId = L"00000002";
    SetEvent(window_.disconnectEvent);
    SetEvent(window_.connectEvent);
    ASSERT_TRUE(window_.WaitFor(10s, [](const auto& log, const auto&) { return log.size() >= 6; }));
    auto log = window_.Log();
    EXPECT_EQ(log[4], (LogEntry {L"M19 00000002", 0}));
}

// Closing while the service misbehaves: the worker (and with it the window) ends within the way-out
// bound, the call in flight (2 s) plus the leaving budget (3 s), with a second to spare, and the
// quit writes no log line. 20 diagnosis networks whose DELETE never answers took 40 s before.
struct ClosingCase
{
    const char* name;
    const char* faults;
};

const ClosingCase kClosingCases[] = {
    {.name = "delete_never_answers", .faults = R"([{"method": "DELETE", "hang": true}])"},
    {.name = "every_answer_drips", .faults = R"([{"path": "/network*", "dripBody": true, "dripMs": 100}])"},
    {.name = "list_drips_headers", .faults = R"([{"path": "/network", "dripHeaders": true, "dripMs": 100}])"},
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
    std::this_thread::sleep_for(300ms);
    const size_t lines = window_.Log().size();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(window_.StopWorker(10s)) << "the worker did not end";
    std::chrono::duration<double> closing = std::chrono::steady_clock::now() - start;
    EXPECT_LT(closing.count(), 2.0 + 3.0 + 1.0);
    EXPECT_EQ(window_.Log().size(), lines) << "the way out writes no log line";
}

INSTANTIATE_TEST_SUITE_P(Closing, SessionWorkerClosingTest, ::testing::ValuesIn(kClosingCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
