// The discovery exchange with vci-standin over real sockets on loopback addresses (127.0.0.0/8
// carries multicast and needs no privileges). Every test here uses port 6154 on loopback. As root
// the whole program runs in a namespace of its own with just a loopback interface, so that other
// test runs on this machine are not heard; without root it uses the host's loopback, and the
// ctest resource lock "port6154" keeps it apart from the other such tests of the same run.
// In the Windows build the same exchange runs across a veth pair instead (needs root): a socket
// that Wine binds to a loopback address is bound to the wildcard address without a device and
// sends from 127.0.0.1, so loopback addresses do not tell the sockets apart there. The test
// program is then the PC at 10.147.17.5 in a namespace of its own, the stand-ins are the Linux
// program in the remote namespace (10.147.17.20, .21, .50), see tests/support/net_namespace.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "discovery/interface_discovery.h"
#include "platform/network_environment.h"
#include "platform/synch.h"
#include "platform/winsock.h"
#include "tests/support/own_traffic_sender.h"
#include "tests/support/test_platform.h"
#include "tests/support/vci_standin_process.h"
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

using discovery_test::LinesWith;
using discovery_test::StartStandin;
using rd_test::ChildProcess;

namespace {

// Where the exchange runs: the private loopback (Linux), or the veth pair (Windows build).
struct Places
{
    std::unique_ptr<rd_test::IsolatedLoopback> loopback;
    std::unique_ptr<rd_test::NetNamespacePair> veth;
    std::string skip; // why the exchange cannot run here
    std::string failure;
};
Places* places = nullptr;

// The address text of host n of the test's network, alone and with its prefix.
std::string Host(int n)
{
    return (rd_test::kOnWindows ? "10.147.17." : "127.0.0.") + std::to_string(n);
}
std::string HostCidr(int n)
{
    return Host(n) + (rd_test::kOnWindows ? "/24" : "/8");
}

class PlacesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        places = new Places();
        if (!rd_test::kOnWindows) {
            places->loopback = std::make_unique<rd_test::IsolatedLoopback>();
            return;
        }
        places->skip = rd_test::NamespaceUnavailableReason();
        if (!places->skip.empty())
            return;
        places->veth = std::make_unique<rd_test::NetNamespacePair>();
        std::string error;
        bool made = places->veth->Create(&error);
        for (int host : {21, 50})
            made = made
                && places->veth->Ip(places->veth->Remote(), {"addr", "add", HostCidr(host), "dev", "eth0"}, &error);
        if (!made)
            places->failure = error;
    }
    void TearDown() override
    {
        delete places;
        places = nullptr;
    }
};
[[maybe_unused]] const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new PlacesEnvironment);

// The namespace of the stand-ins, and that of the PC (this thread; "" for the host's loopback).
std::string StandinNetns()
{
    return places->veth ? places->veth->Remote() : (places->loopback ? places->loopback->Name() : "");
}
std::string PcNetns()
{
    return places->veth ? places->veth->Pc() : (places->loopback ? places->loopback->Name() : "");
}

bool StartStandinHere(ChildProcess& process, const std::vector<std::string>& args)
{
    return StartStandin(process, args, StandinNetns());
}

class LoopbackExchange : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(NetworkEnvironmentStart()); }
    static void TearDownTestSuite() { NetworkEnvironmentEnd(); }
    void SetUp() override
    {
        if (!places->skip.empty())
            GTEST_SKIP() << places->skip;
        ASSERT_EQ(places->failure, "");
        ASSERT_EQ(inside_.Error(), "");
    }

    bool Discover(const std::vector<std::string>& own) { return InterfaceDiscovery(own, found_, peers_); }

    const std::string own_ = HostCidr(5);
    rd_test::NetNamespaceEntry inside_ {PcNetns()};
    std::vector<std::string> found_;
    std::vector<std::string> peers_;
};

struct ReplyModeCase
{
    const char* name;
    int responder; // the stand-in's host number (see Host)
    std::vector<std::string> args; // beyond its --addr
    bool accepted;
    std::string label;
};

class ReplyModes : public LoopbackExchange, public ::testing::WithParamInterface<ReplyModeCase>
{
};

TEST_P(ReplyModes, OneCallAgainstOneStandin)
{
    const ReplyModeCase& c = GetParam();
    ChildProcess vci;
    std::vector<std::string> args = {"--addr", HostCidr(c.responder)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(StartStandinHere(vci, args));
    EXPECT_EQ(Discover({own_}), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(found_, std::vector<std::string> {c.label});
        EXPECT_EQ(peers_, std::vector<std::string> {Host(c.responder)});
    } else {
        EXPECT_TRUE(found_.empty());
        EXPECT_TRUE(peers_.empty());
    }
    ASSERT_TRUE(vci.WaitForLine("request from " + Host(5) + ":", 1000));
    EXPECT_NE(vci.Lines().back().find("addr=" + own_ + " ts="), std::string::npos) << vci.Lines().back();
    EXPECT_NE(vci.Lines().back().find(" valid"), std::string::npos) << vci.Lines().back();
}

const std::string kLong(99, 'L');

INSTANTIATE_TEST_SUITE_P(
    Standin, ReplyModes,
    ::testing::Values(
        ReplyModeCase {
            .name = "group", .responder = 20, .args = {"--label", "Bench A"}, .accepted = true, .label = "Bench A"},
        ReplyModeCase {.name = "unicast",
                       .responder = 20,
                       .args = {"--label", "Bench A", "--reply", "unicast"},
                       .accepted = true,
                       .label = "Bench A"},
        // Host 50's address text begins with that of host 5: still not the PC's own traffic.
        ReplyModeCase {.name = "address_text_extends_own",
                       .responder = 50,
                       .args = {"--label", "Fifty"},
                       .accepted = true,
                       .label = "Fifty"},
        ReplyModeCase {.name = "no_slash",
                       .responder = 20,
                       .args = {"--fault", "no-slash"},
                       .accepted = true,
                       .label = "VCI stand-in"},
        ReplyModeCase {.name = "unterminated_label",
                       .responder = 20,
                       .args = {"--label", "L", "--fault", "unterminated-label"},
                       .accepted = true,
                       .label = kLong},
        ReplyModeCase {.name = "short", .responder = 20, .args = {"--fault", "short"}, .accepted = false, .label = ""},
        ReplyModeCase {.name = "long", .responder = 20, .args = {"--fault", "long"}, .accepted = false, .label = ""},
        ReplyModeCase {.name = "bad_length_field",
                       .responder = 20,
                       .args = {"--fault", "bad-length-field"},
                       .accepted = false,
                       .label = ""},
        ReplyModeCase {
            .name = "bad_tag", .responder = 20, .args = {"--fault", "bad-tag"}, .accepted = false, .label = ""},
        ReplyModeCase {
            .name = "bad_code", .responder = 20, .args = {"--fault", "bad-code"}, .accepted = false, .label = ""},
        // The reply goes to the send socket's free port, where nothing listens.
        ReplyModeCase {.name = "reply_to_source_port",
                       .responder = 20,
                       .args = {"--reply", "unicast", "--fault", "reply-to-source-port"},
                       .accepted = false,
                       .label = ""}),
    [](const ::testing::TestParamInfo<ReplyModeCase>& row) { return std::string(row.param.name); });

TEST_F(LoopbackExchange, EmptyListSendsNothingAndFails)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", HostCidr(20)}));
    EXPECT_FALSE(Discover({}));
    EXPECT_TRUE(found_.empty());
    vci.DrainLines(300);
    EXPECT_TRUE(LinesWith(vci, "request from").empty());
}

TEST_F(LoopbackExchange, BindFailureOnAnyAddressFailsBeforeSending)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", HostCidr(20)}));
    // 192.0.2.1 (a documentation address) is not on this machine, so its sockets cannot be bound.
    // (Wine binds them, to the wildcard address; the join of the reply group on it fails instead.)
    EXPECT_FALSE(Discover({own_, "192.0.2.1/24"}));
    EXPECT_TRUE(found_.empty());
    vci.DrainLines(300);
    EXPECT_TRUE(LinesWith(vci, "request from").empty()) << "nothing may be sent when a socket fails";
}

TEST_F(LoopbackExchange, EntriesThatAreNotIpv4OrTooLongAreSkipped)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", HostCidr(20), "--label", "Bench A"}));
    EXPECT_TRUE(Discover({"fd00:1234::5/64", "127.000.000.005/8 (and a long tail)", own_}));
    EXPECT_EQ(found_, std::vector<std::string> {"Bench A"});
    vci.DrainLines(300);
    auto requests = LinesWith(vci, "request from");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("addr=" + own_ + " "), std::string::npos);
}

TEST_F(LoopbackExchange, OnlySkippedEntriesFailWithoutSending)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", HostCidr(20)}));
    EXPECT_FALSE(Discover({"fd00:1234::5/64", "localhost/8"}));
    vci.DrainLines(300);
    EXPECT_TRUE(LinesWith(vci, "request from").empty());
}

// The request carries the entry's whole text. A bare address names no subnet, so the interface's
// reply lies outside the network and is not taken (the service always gives a prefix).
TEST_F(LoopbackExchange, EntryWithoutSlashIsUsedWhole)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", HostCidr(20), "--reply", "unicast"}));
    EXPECT_FALSE(Discover({Host(5)}));
    ASSERT_TRUE(vci.WaitForLine("request from", 1000));
    EXPECT_NE(vci.Lines().back().find("addr=" + Host(5) + " ts="), std::string::npos) << vci.Lines().back();
}

TEST_F(LoopbackExchange, ReplyAfterTheSettleTimeIsLeftOut)
{
    // Two interfaces answer the same own address, 700 ms apart: the call ends the settle time
    // after the first reply, long before its window, without the second.
    ChildProcess first;
    ChildProcess late;
    ASSERT_TRUE(StartStandinHere(first, {"--addr", HostCidr(20), "--label", "First"}));
    ASSERT_TRUE(StartStandinHere(late, {"--addr", HostCidr(21), "--label", "Late", "--delay-ms", "700"}));
    EXPECT_TRUE(Discover({own_}));
    EXPECT_EQ(found_, std::vector<std::string> {"First"});
    EXPECT_EQ(peers_, std::vector<std::string> {Host(20)});
}

// What one pass hears: stray datagrams before or around a valid reply never end the wait, every
// interface answering the same request within the settle time is listed once, and an interface
// that leaves requests unanswered is found by a request the same pass sends again. Before, the first datagram that woke
// the wait ended the pass: a stray one made it fail, and a second interface 50 ms behind the first was lost.
struct Responder
{
    int host; // see Host
    std::vector<std::string> args; // beyond its --addr
};

struct PassCase
{
    const char* name;
    std::vector<Responder> responders;
    int passes; // calls made: the last one finds `found`, those before find nothing
    std::vector<std::string> found; // "label address", in any order, each once
};

void PrintTo(const PassCase& row, std::ostream* out)
{
    *out << row.name;
}

class OnePass : public LoopbackExchange, public ::testing::WithParamInterface<PassCase>
{
};

TEST_P(OnePass, StrayDatagramsNeverEndItAndEveryInterfaceIsListedOnce)
{
    const PassCase& c = GetParam();
    std::vector<std::unique_ptr<ChildProcess>> standins;
    for (const Responder& r : c.responders) {
        standins.push_back(std::make_unique<ChildProcess>());
        std::vector<std::string> args = {"--addr", HostCidr(r.host)};
        args.insert(args.end(), r.args.begin(), r.args.end());
        ASSERT_TRUE(StartStandinHere(*standins.back(), args));
    }
    for (int pass = 1; pass <= c.passes; ++pass) {
        found_.clear();
        peers_.clear();
        const auto start = std::chrono::steady_clock::now();
        const bool result = Discover({own_});
        const auto took = std::chrono::steady_clock::now() - start;
        // The 2-second window, with room for setting up and closing the sockets under Wine.
        EXPECT_LT(took, std::chrono::milliseconds(3000)) << "pass " << pass;
        if (pass < c.passes) {
            EXPECT_FALSE(result) << "pass " << pass;
            EXPECT_TRUE(found_.empty()) << "pass " << pass;
            continue;
        }
        EXPECT_EQ(result, !c.found.empty());
        ASSERT_EQ(found_.size(), peers_.size());
        std::vector<std::string> listed;
        for (size_t i = 0; i < found_.size(); ++i)
            listed.push_back(found_[i] + " " + peers_[i]);
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
    }
}

// A stand-in that sends one stray datagram of `length` bytes to the reply group as soon as it
// hears the request (50 ms before the valid reply of the rows below).
Responder StrayOfLength(int length)
{
    return {50, {"--reply-length", std::to_string(length)}};
}
Responder Answering(int host, const std::string& label, int delayMs)
{
    return {host, {"--label", label, "--delay-ms", std::to_string(delayMs)}};
}

INSTANTIATE_TEST_SUITE_P(
    Standins, OnePass,
    ::testing::Values(
        PassCase {.name = "junk_before_a_reply",
                  .responders = {StrayOfLength(4), Answering(20, "A", 50)},
                  .passes = 1,
                  .found = {"A " + Host(20)}},
        // The length an older firmware answers with: one byte short.
        PassCase {.name = "old_firmware_length_before_a_reply",
                  .responders = {{50, {"--fault", "short"}}, Answering(20, "A", 50)},
                  .passes = 1,
                  .found = {"A " + Host(20)}},
        PassCase {.name = "huge_datagram_before_a_reply",
                  .responders = {StrayOfLength(65507), Answering(20, "A", 50)},
                  .passes = 1,
                  .found = {"A " + Host(20)}},
        PassCase {.name = "stray_alone_is_no_interface", .responders = {StrayOfLength(4)}, .passes = 1, .found = {}},
        PassCase {.name = "two_interfaces_at_once",
                  .responders = {Answering(20, "A", 0), Answering(21, "B", 0)},
                  .passes = 1,
                  .found = {"A " + Host(20), "B " + Host(21)}},
        PassCase {.name = "two_interfaces_50_ms_apart",
                  .responders = {Answering(20, "A", 0), Answering(21, "B", 50)},
                  .passes = 1,
                  .found = {"A " + Host(20), "B " + Host(21)}},
        PassCase {.name = "two_interfaces_200_ms_apart",
                  .responders = {Answering(20, "A", 0), Answering(21, "B", 200)},
                  .passes = 1,
                  .found = {"A " + Host(20), "B " + Host(21)}},
        PassCase {.name = "three_interfaces_0_50_200_ms",
                  .responders = {Answering(20, "A", 0), Answering(21, "B", 50), Answering(50, "C", 200)},
                  .passes = 1,
                  .found = {"A " + Host(20), "B " + Host(21), "C " + Host(50)}},
        // The same interface answering three times within the settle time is one interface.
        PassCase {.name = "one_interface_answering_three_times",
                  .responders = {{20, {"--label", "A", "--copies", "3", "--copy-gap-us", "50000"}}},
                  .passes = 1,
                  .found = {"A " + Host(20)}},
        // While nothing has answered the pass asks again every 250 ms: an interface whose reply
        // could not travel at first is found within the same pass, not the next one.
        PassCase {.name = "interface_answering_only_the_second_request",
                  .responders = {{20, {"--label", "A", "--ignore-requests", "1"}}},
                  .passes = 1,
                  .found = {"A " + Host(20)}},
        PassCase {.name = "interface_answering_only_the_fifth_request",
                  .responders = {{20, {"--label", "A", "--ignore-requests", "4"}}},
                  .passes = 1,
                  .found = {"A " + Host(20)}},
        // 4,000 stray datagrams over one second, from the request on; the reply comes amid them.
        PassCase {.name = "stray_flood_while_one_answers",
                  .responders = {{50, {"--reply-length", "4", "--copies", "4000", "--copy-gap-us", "250"}},
                                 Answering(20, "A", 300)},
                  .passes = 1,
                  .found = {"A " + Host(20)}}),
    [](const ::testing::TestParamInfo<PassCase>& row) { return std::string(row.param.name); });

TEST_F(LoopbackExchange, NoReplyWithinTwoSecondsFails)
{
    ChildProcess slow;
    ASSERT_TRUE(StartStandinHere(slow, {"--addr", HostCidr(20), "--delay-ms", "2600"}));
    EXPECT_FALSE(Discover({own_}));
    EXPECT_TRUE(found_.empty());
}

// The PC's own datagrams every 500 ms while one interface answers late: they are read and
// dropped, and the 2-second window from the requests stands as it is. Before, each restarted the
// wait (up to 30 s), so that own traffic held the caller and a reply after 3 s was still taken.
struct OwnTrafficCase
{
    const char* name;
    int replyDelayMs; // the interface's answer, after the request
    bool heard;
};

class OwnTrafficWindow : public LoopbackExchange, public ::testing::WithParamInterface<OwnTrafficCase>
{
};

TEST_P(OwnTrafficWindow, OwnDatagramsNeitherEndNorExtendTheWindow)
{
    const OwnTrafficCase& c = GetParam();
    ChildProcess slow;
    ASSERT_TRUE(StartStandinHere(
        slow, {"--addr", HostCidr(20), "--label", "Slow", "--delay-ms", std::to_string(c.replyDelayMs)}));
    bool result;
    {
        rd_test::OwnTrafficSender own(Host(5), "239.255.1.2", std::chrono::milliseconds(500), 6);
        ASSERT_TRUE(own.Bound());
        result = Discover({own_});
        EXPECT_GE(own.Sent(), 3);
    }
    EXPECT_EQ(result, c.heard);
    EXPECT_EQ(found_, c.heard ? std::vector<std::string> {"Slow"} : std::vector<std::string> {})
        << "own datagrams are never parsed";
}

INSTANTIATE_TEST_SUITE_P(
    Own, OwnTrafficWindow,
    ::testing::Values(OwnTrafficCase {.name = "reply_within_the_window", .replyDelayMs = 1200, .heard = true},
                      OwnTrafficCase {.name = "reply_after_the_window", .replyDelayMs = 3000, .heard = false}),
    [](const auto& row) { return std::string(row.param.name); });

// The caller's quit event is watched with the sockets: set while the call waits, it ends the call
// before the interface's answer, and the event stays set for the caller.
TEST_F(LoopbackExchange, QuitEventEndsTheCallAtOnce)
{
    ChildProcess slow;
    ASSERT_TRUE(StartStandinHere(slow, {"--addr", HostCidr(20), "--label", "Slow", "--delay-ms", "1500"}));
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread closer([quit] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SetEvent(quit);
    });
    const bool result = InterfaceDiscovery({own_}, found_, peers_, quit);
    closer.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(found_.empty()) << "the call went on after the quit";
    EXPECT_EQ(WaitForSingleObject(quit, 0), WAIT_OBJECT_0);
    CloseHandle(quit);
}

TEST_F(LoopbackExchange, OwnTrafficAloneIsNeverAccepted)
{
    bool result;
    {
        rd_test::OwnTrafficSender own(Host(5), "239.255.1.2", std::chrono::milliseconds(500), 2);
        result = Discover({own_});
    }
    EXPECT_FALSE(result);
    EXPECT_TRUE(found_.empty());
}

#ifndef _WIN32
// Linux only: rdiag (the Linux program) with many own addresses on loopback; rdiag.exe's
// discover is checked across the veth pair (discovery_netns_test) and in tests/windows/.
// rdiag discover as a child process, so that it can be held still (SIGSTOP) while replies queue
// up: then one wait sees every reply at once, whatever the scheduling.
TEST(LoopbackRdiag, TwoOwnAddressesGiveEntriesInOwnAddressOrder)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(
        vci, {"--addr", HostCidr(20), "--label", "VCI for {requester}", "--reply", "unicast", "--delay-ms", "500"}));
    ChildProcess rdiag;
    ASSERT_TRUE(rdiag.Start({rd_test::BinDir() + "/rdiag", "discover", "127.0.0.6/8", "127.0.0.5/8"}, StandinNetns()));
    ASSERT_TRUE(vci.WaitForLine("addr=127.0.0.6/8", 1000));
    ASSERT_TRUE(vci.WaitForLine("addr=127.0.0.5/8", 1000));
    ASSERT_EQ(kill(rdiag.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(LinesWith(vci, "reply to").empty()) << "held too late; the replies were already out";
    ASSERT_TRUE(vci.WaitForLine("reply to 127.0.0.6:6154", 1500));
    ASSERT_TRUE(vci.WaitForLine("reply to 127.0.0.5:6154", 1500));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(kill(rdiag.Pid(), SIGCONT), 0);
    rdiag.DrainLines(3000);
    EXPECT_EQ(rdiag.Lines(),
              (std::vector<std::string> {"VCI for 127.0.0.6/8\t127.0.0.20", "VCI for 127.0.0.5/8\t127.0.0.20"}));
    EXPECT_EQ(rdiag.Stop(), 0) << "exit status 0 when something was found";
}

TEST(LoopbackRdiag, RepliesToOwnAddressesBeyondTheSixtyFourthAreRead)
{
    // 65 own addresses, each answered once by unicast: one wait watches at most 64 sockets, and
    // the 65th is read with the others all the same.
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(
        vci, {"--addr", HostCidr(20), "--label", "{requester}", "--reply", "unicast", "--delay-ms", "500"}));
    std::vector<std::string> argv = {rd_test::BinDir() + "/rdiag", "discover"};
    for (int i = 1; i <= 65; ++i)
        argv.push_back("127.0.1." + std::to_string(i) + "/8");
    ChildProcess rdiag;
    ASSERT_TRUE(rdiag.Start(argv, StandinNetns()));
    ASSERT_TRUE(vci.WaitForLine("addr=127.0.1.65/8", 2000));
    ASSERT_EQ(kill(rdiag.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(LinesWith(vci, "reply to").empty()) << "held too late; the replies were already out";
    ASSERT_TRUE(vci.WaitForLine("reply to 127.0.1.65:6154", 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(kill(rdiag.Pid(), SIGCONT), 0);
    rdiag.DrainLines(3000);
    std::vector<std::string> expected;
    for (int i = 1; i <= 65; ++i)
        expected.push_back("127.0.1." + std::to_string(i) + "/8\t127.0.0.20");
    EXPECT_EQ(rdiag.Lines(), expected);
}

TEST(LoopbackRdiag, ExitStatusOneWhenNothingAnswersAndTwoForBadUsage)
{
    ChildProcess none;
    ASSERT_TRUE(none.Start({rd_test::BinDir() + "/rdiag", "discover", "127.0.0.5/8"}, StandinNetns()));
    none.DrainLines(4000);
    int status = none.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);

    ChildProcess usage;
    ASSERT_TRUE(usage.Start({rd_test::BinDir() + "/rdiag", "discover"}));
    usage.DrainLines(2000);
    status = usage.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

#endif

} // namespace
