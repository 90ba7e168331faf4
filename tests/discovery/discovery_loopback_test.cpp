// The discovery exchange with vci-standin over real sockets on loopback addresses (127.0.0.0/8
// carries multicast and needs no privileges). Every test here uses port 6154 on loopback. As root
// the whole program runs in a namespace of its own with just a loopback interface, so that other
// test runs on this machine are not heard; without root it uses the host's loopback, and the
// ctest resource lock "port6154" keeps it apart from the other such tests of the same run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "discovery/interface_discovery.h"
#include "platform/network_environment.h"
#include "platform/winsock.h"
#include "tests/discovery/standin_process.h"

using discovery_test::LinesWith;
using discovery_test::StartStandin;
using rd_test::ChildProcess;

namespace {

constexpr const char* kOwn = "127.0.0.5/8";

// The loopback the tests run on: a private one when allowed, else the host's ("").
rd_test::IsolatedLoopback* loopback = nullptr;

class LoopbackEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { loopback = new rd_test::IsolatedLoopback(); }
    void TearDown() override
    {
        delete loopback;
        loopback = nullptr;
    }
};
[[maybe_unused]] const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

const std::string& Netns()
{
    return loopback->Name();
}

bool StartStandinHere(ChildProcess& process, const std::vector<std::string>& args)
{
    return StartStandin(process, args, Netns());
}

class LoopbackExchange : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(NetworkEnvironmentStart()); }
    static void TearDownTestSuite() { NetworkEnvironmentEnd(); }
    void SetUp() override { ASSERT_EQ(inside_.Error(), ""); }

    bool Discover(const std::vector<std::string>& own) { return InterfaceDiscovery(own, found_, peers_); }

    rd_test::NetNamespaceEntry inside_ {Netns()};
    std::vector<std::string> found_;
    std::vector<std::string> peers_;
};

struct ReplyModeCase
{
    const char* name;
    std::vector<std::string> args;
    bool accepted;
    std::string label;
    std::string address;
};

class ReplyModes : public LoopbackExchange, public ::testing::WithParamInterface<ReplyModeCase>
{
};

TEST_P(ReplyModes, OneCallAgainstOneStandin)
{
    const ReplyModeCase& c = GetParam();
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, c.args));
    EXPECT_EQ(Discover({kOwn}), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(found_, std::vector<std::string> {c.label});
        EXPECT_EQ(peers_, std::vector<std::string> {c.address});
    } else {
        EXPECT_TRUE(found_.empty());
        EXPECT_TRUE(peers_.empty());
    }
    ASSERT_TRUE(vci.WaitForLine("request from 127.0.0.5:", 1000));
    EXPECT_NE(vci.Lines().back().find("addr=127.0.0.5/8 ts="), std::string::npos) << vci.Lines().back();
    EXPECT_NE(vci.Lines().back().find(" valid"), std::string::npos) << vci.Lines().back();
}

const std::string kLong(99, 'L');

INSTANTIATE_TEST_SUITE_P(
    Standin, ReplyModes,
    ::testing::Values(
        ReplyModeCase {"group", {"--addr", "127.0.0.20/8", "--label", "Bench A"}, true, "Bench A", "127.0.0.20"},
        ReplyModeCase {"unicast",
                       {"--addr", "127.0.0.20/8", "--label", "Bench A", "--reply", "unicast"},
                       true,
                       "Bench A",
                       "127.0.0.20"},
        // 127.0.0.50 begins with the text of 127.0.0.5: still not the PC's own traffic.
        ReplyModeCase {
            "address_text_extends_own", {"--addr", "127.0.0.50/8", "--label", "Fifty"}, true, "Fifty", "127.0.0.50"},
        ReplyModeCase {
            "no_slash", {"--addr", "127.0.0.20/8", "--fault", "no-slash"}, true, "VCI stand-in", "127.0.0.20"},
        ReplyModeCase {"unterminated_label",
                       {"--addr", "127.0.0.20/8", "--label", "L", "--fault", "unterminated-label"},
                       true,
                       kLong,
                       "127.0.0.20"},
        ReplyModeCase {"short", {"--addr", "127.0.0.20/8", "--fault", "short"}, false, "", ""},
        ReplyModeCase {"long", {"--addr", "127.0.0.20/8", "--fault", "long"}, false, "", ""},
        ReplyModeCase {"bad_length_field", {"--addr", "127.0.0.20/8", "--fault", "bad-length-field"}, false, "", ""},
        ReplyModeCase {"bad_tag", {"--addr", "127.0.0.20/8", "--fault", "bad-tag"}, false, "", ""},
        ReplyModeCase {"bad_code", {"--addr", "127.0.0.20/8", "--fault", "bad-code"}, false, "", ""},
        // The reply goes to the send socket's free port, where nothing listens.
        ReplyModeCase {"reply_to_source_port",
                       {"--addr", "127.0.0.20/8", "--reply", "unicast", "--fault", "reply-to-source-port"},
                       false,
                       "",
                       ""}),
    [](const ::testing::TestParamInfo<ReplyModeCase>& row) { return std::string(row.param.name); });

TEST_F(LoopbackExchange, EmptyListSendsNothingAndFails)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", "127.0.0.20/8"}));
    EXPECT_FALSE(Discover({}));
    EXPECT_TRUE(found_.empty());
    vci.DrainLines(300);
    EXPECT_TRUE(LinesWith(vci, "request from").empty());
}

TEST_F(LoopbackExchange, BindFailureOnAnyAddressFailsBeforeSending)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", "127.0.0.20/8"}));
    // 192.0.2.1 (a documentation address) is not on this machine, so its sockets cannot be bound.
    EXPECT_FALSE(Discover({kOwn, "192.0.2.1/24"}));
    EXPECT_TRUE(found_.empty());
    vci.DrainLines(300);
    EXPECT_TRUE(LinesWith(vci, "request from").empty()) << "nothing may be sent when a socket fails";
}

TEST_F(LoopbackExchange, EntriesThatAreNotIpv4OrTooLongAreSkipped)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", "127.0.0.20/8", "--label", "Bench A"}));
    EXPECT_TRUE(Discover({"fd00:1234::5/64", "127.000.000.005/8 (and a long tail)", kOwn}));
    EXPECT_EQ(found_, std::vector<std::string> {"Bench A"});
    vci.DrainLines(300);
    auto requests = LinesWith(vci, "request from");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("addr=127.0.0.5/8 "), std::string::npos);
}

TEST_F(LoopbackExchange, OnlySkippedEntriesFailWithoutSending)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", "127.0.0.20/8"}));
    EXPECT_FALSE(Discover({"fd00:1234::5/64", "localhost/8"}));
    vci.DrainLines(300);
    EXPECT_TRUE(LinesWith(vci, "request from").empty());
}

TEST_F(LoopbackExchange, EntryWithoutSlashIsUsedWhole)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(vci, {"--addr", "127.0.0.20/8", "--reply", "unicast"}));
    EXPECT_TRUE(Discover({"127.0.0.5"}));
    ASSERT_TRUE(vci.WaitForLine("request from", 1000));
    EXPECT_NE(vci.Lines().back().find("addr=127.0.0.5 ts="), std::string::npos) << vci.Lines().back();
}

TEST_F(LoopbackExchange, FirstReplyEndsTheSearch)
{
    // Two interfaces answer the same own address, 400 ms apart: the first wake-up ends the call.
    ChildProcess first;
    ChildProcess late;
    ASSERT_TRUE(StartStandinHere(first, {"--addr", "127.0.0.20/8", "--label", "First"}));
    ASSERT_TRUE(StartStandinHere(late, {"--addr", "127.0.0.21/8", "--label", "Late", "--delay-ms", "400"}));
    EXPECT_TRUE(Discover({kOwn}));
    EXPECT_EQ(found_, std::vector<std::string> {"First"});
    EXPECT_EQ(peers_, std::vector<std::string> {"127.0.0.20"});
}

TEST_F(LoopbackExchange, NoReplyWithinTwoSecondsFails)
{
    ChildProcess slow;
    ASSERT_TRUE(StartStandinHere(slow, {"--addr", "127.0.0.20/8", "--delay-ms", "2600"}));
    EXPECT_FALSE(Discover({kOwn}));
    EXPECT_TRUE(found_.empty());
}

// Sends a datagram from 127.0.0.5 to the reply group every 500 ms until stopped: the PC's own traffic.
class OwnTrafficSender
{
public:
    explicit OwnTrafficSender(int count)
    {
        thread_ = std::thread([this, count] {
            SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local {};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, "127.0.0.5", &local.sin_addr);
            if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
                closesocket(s);
                return;
            }
            sockaddr_in group {};
            group.sin_family = AF_INET;
            group.sin_port = htons(6154);
            inet_pton(AF_INET, "239.255.1.2", &group.sin_addr);
            const char text[] = "own traffic";
            for (int i = 0; i < count && !stop_.load(); ++i) {
                if (sendto(s, text, sizeof text, 0, reinterpret_cast<const sockaddr*>(&group), sizeof group) > 0)
                    sent_.fetch_add(1);
                for (int t = 0; t < 50 && !stop_.load(); ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            closesocket(s);
        });
    }
    ~OwnTrafficSender()
    {
        stop_.store(true);
        thread_.join();
    }
    int Sent() const { return sent_.load(); }

private:
    std::atomic<bool> stop_ {false};
    std::atomic<int> sent_ {0};
    std::thread thread_;
};

TEST_F(LoopbackExchange, OwnTrafficRestartsTheWait)
{
    // The reply comes after 3 s; without the PC's own datagrams every 500 ms (for 2.5 s) the
    // 2-second wait would have ended first (NoReplyWithinTwoSecondsFails).
    ChildProcess slow;
    ASSERT_TRUE(StartStandinHere(slow, {"--addr", "127.0.0.20/8", "--label", "Slow", "--delay-ms", "3000"}));
    bool result;
    {
        OwnTrafficSender own(6);
        result = Discover({kOwn});
        EXPECT_GE(own.Sent(), 5);
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(found_, std::vector<std::string> {"Slow"}) << "own datagrams are never parsed";
}

TEST_F(LoopbackExchange, OwnTrafficAloneIsNeverAccepted)
{
    bool result;
    {
        OwnTrafficSender own(2);
        result = Discover({kOwn});
    }
    EXPECT_FALSE(result);
    EXPECT_TRUE(found_.empty());
}

// rdiag discover as a child process, so that it can be held still (SIGSTOP) while replies queue
// up: then one wait sees every reply at once, whatever the scheduling.
TEST(LoopbackRdiag, TwoOwnAddressesGiveEntriesInOwnAddressOrder)
{
    ChildProcess vci;
    ASSERT_TRUE(StartStandinHere(
        vci, {"--addr", "127.0.0.20/8", "--label", "VCI for {requester}", "--reply", "unicast", "--delay-ms", "500"}));
    ChildProcess rdiag;
    ASSERT_TRUE(rdiag.Start({rd_test::BinDir() + "/rdiag", "discover", "127.0.0.6/8", "127.0.0.5/8"}, Netns()));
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
        vci, {"--addr", "127.0.0.20/8", "--label", "{requester}", "--reply", "unicast", "--delay-ms", "500"}));
    std::vector<std::string> argv = {rd_test::BinDir() + "/rdiag", "discover"};
    for (int i = 1; i <= 65; ++i)
        argv.push_back("127.0.1." + std::to_string(i) + "/8");
    ChildProcess rdiag;
    ASSERT_TRUE(rdiag.Start(argv, Netns()));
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
    ASSERT_TRUE(none.Start({rd_test::BinDir() + "/rdiag", "discover", "127.0.0.5/8"}, Netns()));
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

} // namespace
