// The discovery stage: addressFromCidr, the choice of the chat's own address, and passes against
// vci-standin across a veth pair in private network namespaces (needs root), also driven by the
// worker as a whole session; plus the pacing and the stop of the passes, on addresses that
// cannot be bound (no root needed). The worker's time is virtual (tests/session/
// virtual_session_clock.h) except where the discovery's own windows on the sockets are what is
// tested. In the Windows build the test program runs under Wine inside the PC namespace itself,
// and the stand-ins are the Linux programs (tests/support/net_namespace.h). What the worker costs
// the processor while passes fail or after a disconnect is measured in bench/session.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "chat/chat_channel.h"
#include "session/discovery_stage.h"
#include "tests/support/net_namespace.h"
#include "tests/support/own_traffic_sender.h"
#include "tests/support/session_test_support.h"
#include "tests/support/test_platform.h"

using namespace std::chrono_literals;

namespace {

struct CidrCase
{
    const char* text;
    const char* address;
};

class AddressFromCidrTest : public ::testing::TestWithParam<CidrCase>
{
};

TEST_P(AddressFromCidrTest, TextBeforeTheLastSlash)
{
    EXPECT_EQ(addressFromCidr(GetParam().text), GetParam().address);
}

const CidrCase kCidrCases[] = {
    {"10.147.17.5/24", "10.147.17.5"},
    {"10.147.17.5", "10.147.17.5"},
    {"", ""},
    {"/24", ""},
    {"10.147.17.5/", "10.147.17.5"},
    {"a/b/c", "a/b"},
    {"fd80::1/88", "fd80::1"},
};
INSTANTIATE_TEST_SUITE_P(Cidr, AddressFromCidrTest, ::testing::ValuesIn(kCidrCases));

TEST(FirstIPv4AddressTest, SkipsEntriesThatAreNotIPv4)
{
    EXPECT_EQ(FirstIPv4Address({"fd80:56c2::1/88", "10.147.17.5/24", "10.147.17.6/24"}), "10.147.17.5");
    EXPECT_EQ(FirstIPv4Address({"10.147.17.6/24", "10.147.17.5/24"}), "10.147.17.6");
    EXPECT_EQ(FirstIPv4Address({"fd80:56c2::1/88", "", "not-an-address/8"}), "");
    EXPECT_EQ(FirstIPv4Address({}), "");
}

// ---- Passes without root: an own address that this machine does not hold, so each pass fails at
// once, before anything is sent. ----

class DiscoveryPacingTest : public ::testing::Test
{
protected:
    void SetUp() override { session_test::LoadNumberedMessages(); }
    ZtStandinProcess standin_;
    RecordingSessionWindow window_ {WorkerTime::kVirtual};
};

// The worker's timed waits after the network came up, as times after it: a failed pass is
// followed by the next kMinimumPassMs later, the connection check every 5 s falls in with them.
// A worker that repeated failed passes at once would never wait.
TEST_F(DiscoveryPacingTest, FailingPassesAreSpacedAndStopAfterADisconnect)
{
    // 192.0.2.0/24 is reserved for documentation: no interface here holds it, so binding fails.
    ASSERT_TRUE(standin_.Start(R"({"networks":[{"number":"00000001","requestingPolls":0,
                                              "assignedAddresses":["192.0.2.77/24"]}]})"));
    session_test::PointAt(window_, standin_);
    window_.StartWorker();
    ASSERT_TRUE(window_.WaitForButton(L"btn_connect", true, 5s));
    window_.Connect(L"00000001");
    ASSERT_TRUE(window_.WaitFor(5s, [](const auto& log, const auto&) {
        return !log.empty() && log.back() == LogEntry {L"M52\n", 0};
    })) << "the network did not come up";

    VirtualSessionClock& clock = window_.Clock();
    const uint64_t up = clock.Now();
    std::vector<uint64_t> waits; // until when, after up
    uint64_t last = 0;
    while (waits.empty() || waits.back() < 6000) {
        const auto wait = window_.WorkerWait(5s, last);
        ASSERT_TRUE(wait) << "the worker did not wait after " << waits.size()
                          << " passes: failed passes are repeated without pause";
        ASSERT_NE(wait->until, VirtualSessionClock::kNever) << "the passes stopped";
        waits.push_back(wait->until - up);
        last = wait->id;
        clock.Release(*wait);
    }
    EXPECT_EQ(waits, (std::vector<uint64_t> {1000, 2000, 3000, 4000, 5000, 6000}));

    // A disconnect served between passes is served at once, although the pacing waits.
    const auto pacing = window_.WorkerWait(5s, last);
    ASSERT_TRUE(pacing);
    const size_t changes = window_.Buttons().size();
    window_.Signal(window_.disconnectEvent);
    ASSERT_TRUE(window_.WaitForButton(L"btn_connect", true, 0ms, changes));
    EXPECT_EQ(clock.Now(), pacing->since) << "the disconnect waited for the pacing";

    // After it, no pass is made at all: the worker waits for its events only.
    const auto idle = window_.WorkerWait(5s, pacing->id);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->until, VirtualSessionClock::kNever) << "passes go on while there is no own address";
    EXPECT_EQ(window_.Log().size(), 6u) << "failed passes write no log line; the disconnect writes one";
}

TEST_F(DiscoveryPacingTest, NoPassWithoutAnIPv4Address)
{
    SessionNetwork network {.nodeAddress = "4f2a91c3d7", .ownAddresses = {"fd80:56c2:e21c::1/88"}};
    EXPECT_EQ(DiscoveryStage(window_, network), PassResult::kNoAddress);
    EXPECT_TRUE(window_.Log().empty());
    EXPECT_TRUE(window_.InterfaceReports().empty());
}

// ---- Passes against vci-standin in namespaces ----

class DiscoveryStageNamespaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        session_test::LoadNumberedMessages();
        std::string error;
        ASSERT_TRUE(net_.Create(&error)) << error;
    }

    // Starts a vci-standin in the remote namespace (or netns) and waits until it listens.
    void StartInterface(const std::string& address, const std::string& label, int delayMs = 0,
                        const std::string& reply = "group", const std::string& netns = {})
    {
        auto& vci = net_.Start(netns.empty() ? net_.Remote() : netns,
                               {rd_test::BinDir() + "/vci-standin", "--addr", address, "--label", label, "--delay-ms",
                                std::to_string(delayMs), "--reply", reply});
        ASSERT_GT(vci.Pid(), 0);
        ASSERT_TRUE(vci.WaitForLine("listening on 239.255.1.1:6154", 3000))
            << "vci-standin " << label << " did not start";
    }

    rd_test::NetNamespacePair net_;
};

TEST_F(DiscoveryStageNamespaceTest, TwoInterfacesAreLoggedInOrderAndTheFirstGoesToTheChat)
{
    // One interface per own address, each answering only its own subnet by unicast, so that each
    // reply arrives on its own socket. The PC's two addresses are on one interface; under Wine on
    // two (a second veth pair to a second remote side): Wine binds a datagram socket given an
    // address to the wildcard address on that address's interface, so two addresses of one
    // interface share what their sockets hear, and both send from the interface's first address.
    std::string second = net_.Remote();
    if (rd_test::UnderWine()) {
        std::string error;
        second = net_.AddRemote("zt1", "10.147.18.5/24", "10.147.18.20/24", &error);
        ASSERT_FALSE(second.empty()) << error;
    } else {
        ASSERT_TRUE(net_.Ip(net_.Pc(), {"addr", "add", "10.147.18.5/24", "dev", "zt0"}));
        ASSERT_TRUE(net_.Ip(net_.Remote(), {"addr", "add", "10.147.18.20/24", "dev", "eth0"}));
    }
    // VCI-two answers 80 ms after VCI-one: one pass hears both (its settle time is longer), and
    // the order of arrival, which is the order listed, is fixed. With equal delays the two replies
    // raced and either could come first.
    StartInterface("10.147.17.20/24", "VCI-one", 100, "unicast");
    StartInterface("10.147.18.20/24", "VCI-two", 180, "unicast", second);

    RecordingSessionWindow window;
    ChatChannel chat;
    window.chatChannel = &chat;
    // The service lists an IPv6 address first; the chat's sockets are IPv4.
    SessionNetwork network {.nodeAddress = "4f2a91c3d7",
                            .ownAddresses
                            = {"fd80:56c2:e21c:0:199:93d9:f5a0:c1b6/88", "10.147.17.5/24", "10.147.18.5/24"}};
    // Replies that arrive far enough apart fall into separate passes; the list keeps what every
    // pass heard. Repeat until both are known (bounded).
    {
        rd_test::NetNamespaceEntry inside(net_.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        for (int pass = 0; pass < 20 && network.interfaces.size() < 2; ++pass)
            DiscoveryStage(window, network);
    }
    const std::vector<FoundInterface> both
        = {{.label = "VCI-one", .address = "10.147.17.20"}, {.label = "VCI-two", .address = "10.147.18.20"}};
    EXPECT_EQ(window.Log(),
              (std::vector<LogEntry> {{L"M35 VCI-one (10.147.17.20)\n", 0}, {L"M35 VCI-two (10.147.18.20)\n", 0}}))
        << "each interface is logged once";
    EXPECT_EQ(network.interfaces, both);
    ASSERT_FALSE(window.InterfaceReports().empty());
    EXPECT_EQ(window.InterfaceReports().back(), (RecordingSessionWindow::InterfaceReport {both, 0}));
    ASSERT_EQ(WaitForSingleObject(chat.startEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(chat.startEvent, 0), WAIT_TIMEOUT) << "the chat is handed its interface once";
    EXPECT_EQ(chat.TakeStart(),
              (ChatPeer {.nodeAddress = "4f2a91c3d7",
                         .localAddress = "10.147.17.5",
                         .peerAddress = "10.147.17.20",
                         .peerLabel = "VCI-one"}));

    // One more pass hears both again: nothing new, nothing logged, the chat left alone.
    {
        rd_test::NetNamespaceEntry inside(net_.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        DiscoveryStage(window, network);
    }
    EXPECT_EQ(window.Log().size(), 2u);
    EXPECT_EQ(network.interfaces, both);
    EXPECT_EQ(WaitForSingleObject(chat.startEvent, 0), WAIT_TIMEOUT);

    // The user moves the chat to the second: one line, the list shown again, the chat handed it.
    ASSERT_TRUE(ChooseChatInterface(window, network, "10.147.18.20"));
    EXPECT_EQ(window.Log().back(), (LogEntry {L"M76 VCI-two (10.147.18.20)\n", 0}));
    EXPECT_EQ(window.InterfaceReports().back(), (RecordingSessionWindow::InterfaceReport {both, 1}));
    ASSERT_EQ(WaitForSingleObject(chat.startEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(chat.TakeStart().peerAddress, "10.147.18.20");
    // Choosing it again, or an address not in the list, changes nothing.
    EXPECT_FALSE(ChooseChatInterface(window, network, "10.147.18.20"));
    EXPECT_FALSE(ChooseChatInterface(window, network, "10.147.17.99"));
    EXPECT_EQ(WaitForSingleObject(chat.startEvent, 0), WAIT_TIMEOUT);
    window.chatChannel = nullptr;
}

// A reply naming an address outside the joined network is not listed and goes to no chat: the
// chat would leave the PC by its default route. Behind one of the network's managed routes it is
// inside.
struct NamedAddressCase
{
    const char* name;
    const char* replyAddress; // what the interface at 10.147.17.20 names
    std::vector<std::string> managedRoutes;
    const wchar_t* logged; // the pass's line; empty: nothing logged, the pass failed
};

class DiscoveryStageNamedAddressTest : public DiscoveryStageNamespaceTest,
                                       public ::testing::WithParamInterface<NamedAddressCase>
{
};

TEST_P(DiscoveryStageNamedAddressTest, OnlyAnAddressInsideTheNetworkBecomesThePeer)
{
    const NamedAddressCase& c = GetParam();
    auto& vci = net_.Start(net_.Remote(),
                           {rd_test::BinDir() + "/vci-standin", "--addr", "10.147.17.20/24", "--label", "VCI",
                            "--reply-address", c.replyAddress});
    ASSERT_TRUE(vci.WaitForLine("listening on 239.255.1.1:6154", 3000));
    RecordingSessionWindow window;
    ChatChannel chat;
    window.chatChannel = &chat;
    SessionNetwork network {
        .nodeAddress = "4f2a91c3d7", .ownAddresses = {"10.147.17.5/24"}, .managedRoutes = c.managedRoutes};
    PassResult result = PassResult::kNothing;
    {
        rd_test::NetNamespaceEntry inside(net_.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        // A reply lost on a loaded machine is asked for again (bounded).
        for (int pass = 0; pass < 3 && window.Log().empty(); ++pass) {
            result = DiscoveryStage(window, network);
            vci.DrainLines(100);
            const auto& lines = vci.Lines();
            if (std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("reply to") != std::string::npos; }))
                break; // the interface answered: that pass tells
        }
    }
    if (*c.logged == L'\0') {
        EXPECT_TRUE(window.Log().empty());
        EXPECT_TRUE(network.interfaces.empty());
        EXPECT_EQ(WaitForSingleObject(chat.startEvent, 0), WAIT_TIMEOUT) << "the chat was handed the address";
        EXPECT_EQ(result, PassResult::kNothing) << "the pass failed";
    } else {
        EXPECT_EQ(window.Log(), (std::vector<LogEntry> {{c.logged, 0}}));
        EXPECT_EQ(WaitForSingleObject(chat.startEvent, 0), WAIT_OBJECT_0);
    }
    window.chatChannel = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Replies, DiscoveryStageNamedAddressTest,
                         ::testing::Values(NamedAddressCase {.name = "public_address",
                                                             .replyAddress = "8.8.8.8/24",
                                                             .managedRoutes = {"10.147.17.0/24"},
                                                             .logged = L""},
                                           NamedAddressCase {.name = "behind_a_managed_route",
                                                             .replyAddress = "192.168.7.20/24",
                                                             .managedRoutes = {"10.147.17.0/24", "192.168.7.0/24"},
                                                             .logged = L"M35 VCI (192.168.7.20)\n"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DiscoveryStageNamespaceTest, WithoutChatTheInterfacesAreOnlyLoggedTheirUtf8LabelsAsWideText)
{
    StartInterface("10.147.17.20/24", "VCI-\xe8\xaf\x8a\xe6\x96\xad"); // UTF-8 label
    RecordingSessionWindow window;
    SessionNetwork network {.nodeAddress = "4f2a91c3d7", .ownAddresses = {"10.147.17.5/24"}};
    {
        rd_test::NetNamespaceEntry inside(net_.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        // A pass that failed (a reply lost on a loaded machine) is repeated, as the worker does.
        for (int pass = 0; pass < 5 && window.Log().empty(); ++pass)
            DiscoveryStage(window, network);
    }
    EXPECT_EQ(window.Log(), (std::vector<LogEntry> {{L"M35 VCI-\u8bca\u65ad (10.147.17.20)\n", 0}}));
}

TEST_F(DiscoveryStageNamespaceTest, PeerComingUpLaterIsFoundWithoutUserAction)
{
    RecordingSessionWindow window {WorkerTime::kVirtual};
    ChatChannel chat;
    window.chatChannel = &chat;
    ZtStandinProcess standin;
    {
        // The stand-in and the worker live in the PC namespace: the worker thread takes the
        // namespace of the thread that creates it, the stand-in that of the thread that starts it.
        rd_test::NetNamespaceEntry inside(net_.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        ASSERT_TRUE(standin.Start(R"({"networks":[{"number":"00000001","requestingPolls":0,
                                                  "assignedAddresses":["10.147.17.5/24"]}]})"));
        session_test::PointAt(window, standin);
        window.StartWorker();
    }
    ASSERT_TRUE(window.WaitForButton(L"btn_connect", true, 5s));
    window.Connect(L"00000001");
    ASSERT_TRUE(window.WaitFor(5s, [](const auto& log, const auto&) {
        return !log.empty() && log.back() == LogEntry {L"M52\n", 0};
    })) << "the network did not come up";

    // Passes find nothing for a while (each listens its whole window on the sockets); then the
    // interface comes up.
    EXPECT_TRUE(window.RunFor(500ms));
    EXPECT_EQ(window.Log().size(), 5u) << "node, joining, please wait, connected, looking, nothing more";
    StartInterface("10.147.17.20/24", "VCI-late");

    ASSERT_TRUE(window.WaitFor(8s, [](const auto& log, const auto&) {
        return !log.empty() && log.back() == LogEntry {L"M35 VCI-late (10.147.17.20)\n", 0};
    })) << "the late peer was not found";
    // The worker thread logs the interface first and then hands it to the chat.
    ASSERT_EQ(WaitForSingleObject(chat.startEvent, 3000), WAIT_OBJECT_0);
    const ChatPeer handed = chat.TakeStart();
    EXPECT_EQ(handed.peerAddress, "10.147.17.20");
    EXPECT_EQ(handed.localAddress, "10.147.17.5");

    // After the disconnect no pass runs any more: the worker waits for its events only.
    window.Signal(window.disconnectEvent);
    ASSERT_EQ(WaitForSingleObject(chat.stopEvent, 3000), WAIT_OBJECT_0);
    const auto idle = window.WorkerWait(5s);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->until, VirtualSessionClock::kNever) << "passes go on after the disconnect";
    ASSERT_TRUE(window.StopWorker(5s));
    window.chatChannel = nullptr;
}

// Closing while passes meet the PC's own traffic and no interface answers: one datagram every
// 1.5 s from the PC's address, to its own port 6154 or to the reply group. The pass in progress
// ends at the quit and the worker at once with it, having left the network. Before, own traffic
// restarted each pass's wait (up to 30 s), and the worker saw the quit only after the pass.
struct OwnTrafficCloseCase
{
    const char* name;
    const char* to; // where the PC's own datagrams go
};

class DiscoveryOwnTrafficCloseTest : public DiscoveryStageNamespaceTest,
                                     public ::testing::WithParamInterface<OwnTrafficCloseCase>
{
};

TEST_P(DiscoveryOwnTrafficCloseTest, ClosingEndsTheWorkerAtOnce)
{
    // On the system's clock: what is tested is the discovery's own wait on the sockets, in real time.
    RecordingSessionWindow window;
    ZtStandinProcess standin;
    std::unique_ptr<rd_test::OwnTrafficSender> own;
    {
        rd_test::NetNamespaceEntry inside(net_.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        ASSERT_TRUE(standin.Start(R"({"networks":[{"number":"00000001","requestingPolls":0,
                                                  "assignedAddresses":["10.147.17.5/24"]}]})"));
        session_test::PointAt(window, standin);
        window.StartWorker();
        own = std::make_unique<rd_test::OwnTrafficSender>("10.147.17.5", GetParam().to, 1500ms, 40);
        ASSERT_TRUE(own->Bound());
    }
    ASSERT_TRUE(window.WaitForButton(L"btn_connect", true, 5s));
    window.Connect(L"00000001");
    ASSERT_TRUE(window.WaitFor(5s, [](const auto& log, const auto&) {
        return !log.empty() && log.back() == LogEntry {L"M52\n", 0};
    })) << "the network did not come up";
    const std::string networkId = ZTNetworkManager::expandNetworkId("00000001", standin.PlanetPath());

    // Several 1.5 s intervals: a wait that own traffic restarts would still be in its first pass.
    std::this_thread::sleep_for(4500ms);
    EXPECT_GE(own->Sent(), 3);
    EXPECT_TRUE(window.StopWorker(1s)) << "the pass held the quit";
    const std::vector<ZtStandinRequest> requests = standin.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const ZtStandinRequest& r) {
        return r.method == "DELETE" && r.target == "/network/" + networkId;
    })) << "the network was not left";
}

INSTANTIATE_TEST_SUITE_P(OwnTraffic, DiscoveryOwnTrafficCloseTest,
                         ::testing::Values(OwnTrafficCloseCase {.name = "to_its_own_address", .to = "10.147.17.5"},
                                           OwnTrafficCloseCase {.name = "to_the_reply_group", .to = "239.255.1.2"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
