// The discovery exchange with vci-standin across a veth pair between two private network
// namespaces (the PC at 10.147.17.5/24 on zt0, the interface at 10.147.17.20/24), as on the joined
// network. Needs root to create the namespaces; skipped with the reason otherwise. Each test makes
// its own namespaces, so these tests may run in parallel with anything. In the Windows build the
// test program runs under Wine in the PC namespace itself (with a Wine server of its own there),
// and vci-standin is the Linux program in the remote one: on Windows the socket bound to the own
// address hears the reply group too, and so it does under Wine on a veth interface (Wine binds it
// to the wildcard address on that interface's device).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "discovery/interface_discovery.h"
#include "platform/network_environment.h"
#include "tests/support/own_traffic_sender.h"
#include "tests/support/vci_standin_process.h"
#include "tests/support/wait_until.h"

using discovery_test::LinesWith;
using discovery_test::RdiagCommand;
using discovery_test::StartStandin;
using rd_test::ChildProcess;
using rd_test::NetNamespacePair;

namespace {

class VethExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(NetworkEnvironmentStart());
        std::string error;
        ASSERT_TRUE(net_.Create(&error)) << error;
    }
    void TearDown() override { NetworkEnvironmentEnd(); }

    // vci-standin in the remote namespace (or another one), ready to answer.
    ChildProcess& Standin(const std::string& netns, const std::vector<std::string>& args)
    {
        ChildProcess& process = net_.NewProcess();
        EXPECT_TRUE(StartStandin(process, args, netns)) << "vci-standin did not start in " << netns;
        return process;
    }

    // One discovery call made from inside the PC namespace on this thread.
    bool DiscoverFromPc(const std::vector<std::string>& own)
    {
        rd_test::NetNamespaceEntry inside(net_.Pc());
        EXPECT_TRUE(inside.Entered()) << inside.Error();
        return inside.Entered() && InterfaceDiscovery(own, found_, peers_);
    }

    NetNamespacePair net_;
    std::vector<std::string> found_;
    std::vector<std::string> peers_;
};

class VethReplyModes : public VethExchange, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(VethReplyModes, ReplyArrivesAcrossTheVeth)
{
    ChildProcess& vci
        = Standin(net_.Remote(), {"--addr", "10.147.17.20/24", "--label", "Bench A", "--reply", GetParam()});
    EXPECT_TRUE(DiscoverFromPc({"10.147.17.5/24"}));
    EXPECT_EQ(found_, std::vector<std::string> {"Bench A"});
    EXPECT_EQ(peers_, std::vector<std::string> {"10.147.17.20"});
    ASSERT_TRUE(vci.WaitForLine("request from 10.147.17.5:", 1000));
    EXPECT_NE(vci.Lines().back().find("addr=10.147.17.5/24 ts="), std::string::npos) << vci.Lines().back();
    EXPECT_NE(vci.Lines().back().find(" valid"), std::string::npos) << vci.Lines().back();
}

INSTANTIATE_TEST_SUITE_P(Standin, VethReplyModes, ::testing::Values("group", "unicast"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

// The reply's address becomes the chat peer: it is taken only inside the joined network, an own
// subnet or a managed route; a reply naming an address elsewhere is not listed.
struct NamedAddressCase
{
    const char* name;
    const char* replyAddress; // what the interface at 10.147.17.20 names in its reply
    std::vector<std::string> routes;
    std::vector<std::string> peers; // what the call lists
};

void PrintTo(const NamedAddressCase& row, std::ostream* out)
{
    *out << row.name;
}

class VethNamedAddress : public VethExchange, public ::testing::WithParamInterface<NamedAddressCase>
{
};

TEST_P(VethNamedAddress, TakenOnlyInsideTheNetwork)
{
    const NamedAddressCase& c = GetParam();
    ChildProcess& vci = Standin(net_.Remote(), {"--addr", "10.147.17.20/24", "--reply-address", c.replyAddress});
    rd_test::NetNamespaceEntry inside(net_.Pc());
    ASSERT_TRUE(inside.Entered()) << inside.Error();
    // A reply lost on a loaded machine is asked for again, as the stage does (bounded).
    bool found = false;
    for (int pass = 0; pass < 3 && (pass == 0 || (!found && LinesWith(vci, "reply to").empty())); ++pass) {
        found_.clear();
        peers_.clear();
        found = InterfaceDiscovery({"10.147.17.5/24"}, found_, peers_, nullptr, c.routes);
        vci.DrainLines(100);
    }
    ASSERT_FALSE(LinesWith(vci, "reply to").empty()) << "the interface did not answer";
    EXPECT_EQ(found, !c.peers.empty());
    EXPECT_EQ(peers_, c.peers);
    EXPECT_EQ(found_.size(), c.peers.size());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VethNamedAddress,
    ::testing::Values(
        NamedAddressCase {.name = "public_address", .replyAddress = "8.8.8.8/24", .routes = {}, .peers = {}},
        NamedAddressCase {.name = "behind_a_managed_route",
                          .replyAddress = "192.168.7.20/24",
                          .routes = {"10.147.17.0/24", "192.168.7.0/24"},
                          .peers = {"192.168.7.20"}},
        NamedAddressCase {.name = "private_but_no_route",
                          .replyAddress = "192.168.7.20/24",
                          .routes = {"10.147.17.0/24"},
                          .peers = {}},
        NamedAddressCase {.name = "public_route_is_not_installed",
                          .replyAddress = "8.8.8.8/24",
                          .routes = {"8.8.8.0/24", "0.0.0.0/0"},
                          .peers = {}}),
    [](const ::testing::TestParamInfo<NamedAddressCase>& row) { return std::string(row.param.name); });

TEST_F(VethExchange, AddressNotOnThisHostFailsBeforeSending)
{
    ChildProcess& vci = Standin(net_.Remote(), {"--addr", "10.147.17.20/24"});
    EXPECT_FALSE(DiscoverFromPc({"10.147.17.5/24", "10.147.17.99/24"}));
    EXPECT_TRUE(found_.empty());
    vci.DrainLines(300);
    EXPECT_TRUE(LinesWith(vci, "request from").empty());
}

TEST_F(VethExchange, TwoInterfacesOnTwoOwnAddressesComeInOwnAddressOrder)
{
    std::string error;
    std::string second = net_.AddRemote("zt1", "10.147.18.5/24", "10.147.18.20/24", &error);
    ASSERT_FALSE(second.empty()) << error;
    ChildProcess& a = Standin(net_.Remote(), {"--addr", "10.147.17.20/24", "--label", "A", "--delay-ms", "500"});
    ChildProcess& b = Standin(second, {"--addr", "10.147.18.20/24", "--label", "B", "--delay-ms", "500"});

    // rdiag is held still while both replies queue up, so one wait sees both (see the loopback test).
    std::vector<std::string> command = RdiagCommand();
    command.insert(command.end(), {"discover", "10.147.18.5/24", "10.147.17.5/24"});
    ChildProcess& rdiag = net_.Start(net_.Pc(), command);
    ASSERT_GT(rdiag.Pid(), 0);
    ASSERT_TRUE(a.WaitForLine("request from", 5000)); // rdiag.exe starts under Wine in about a second
    ASSERT_TRUE(b.WaitForLine("request from", 1000));
    ASSERT_TRUE(rdiag.Pause());
    ASSERT_TRUE(LinesWith(a, "reply to").empty() && LinesWith(b, "reply to").empty()) << "held too late";
    ASSERT_TRUE(a.WaitForLine("reply to 239.255.1.2:6154", 1500));
    ASSERT_TRUE(b.WaitForLine("reply to 239.255.1.2:6154", 1500));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(rdiag.Resume());
    rdiag.DrainLines(3000);
    EXPECT_EQ(rdiag.Lines(), (std::vector<std::string> {"B\t10.147.18.20", "A\t10.147.17.20"}));

    // Each request left by the interface that holds its source address.
    a.DrainLines(100);
    b.DrainLines(100);
    ASSERT_EQ(LinesWith(a, "request from").size(), 1u);
    ASSERT_EQ(LinesWith(b, "request from").size(), 1u);
    EXPECT_NE(LinesWith(a, "request from")[0].find("addr=10.147.17.5/24"), std::string::npos);
    EXPECT_NE(LinesWith(b, "request from")[0].find("addr=10.147.18.5/24"), std::string::npos);
}

// rdiag discover while the PC sends to itself (one datagram every 1.5 s from its address to its own
// port 6154) and no interface answers: the call ends with its 2-second window, saying that nothing
// answered. Before, every own datagram restarted the wait and the command took 30 s.
TEST_F(VethExchange, RdiagDiscoverAmidOwnTrafficEndsWithItsWindow)
{
    std::unique_ptr<rd_test::OwnTrafficSender> own;
    {
        rd_test::NetNamespaceEntry inside(net_.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        own = std::make_unique<rd_test::OwnTrafficSender>("10.147.17.5", "10.147.17.5", std::chrono::milliseconds(1500),
                                                          20);
        ASSERT_TRUE(own->Bound());
    }
    std::vector<std::string> command = RdiagCommand();
    command.insert(command.end(), {"discover", "10.147.17.5/24"});
    ChildProcess& rdiag = net_.Start(net_.Pc(), command);
    ASSERT_GT(rdiag.Pid(), 0);
    // The window and the program's start (rdiag.exe starts under Wine in about a second).
    EXPECT_TRUE(rd_test::WaitUntil([&] { return !rdiag.Running(); }, 8000)) << "rdiag discover was held";
    EXPECT_GE(own->Sent(), 2);
    rdiag.DrainLines(100);
    EXPECT_TRUE(rdiag.Lines().empty()) << "an interface was listed: " << rdiag.Lines().front();
}

} // namespace
