// rdiag against the real ZeroTier One service on a private three-node network: the node's
// status, a join that waits for the controller's authorisation, a number the controller does not
// have, discovery in both reply modes and the chat both ways with vci-standin on the vehicle side's
// real zt device, and leave-all. Each step's duration is printed as "figure: NAME MS" for the
// performance notes. Needs root, /dev/net/tun and the service binary; skips with the reason without.
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/net_namespace.h"
#include "tests/support/real_zt_network.h"
#include "tests/support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;
using rd_test::RealZtNetwork;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void Figure(const char* name, long ms)
{
    std::printf("figure: %s %ld\n", name, ms);
    ::testing::Test::RecordProperty(name, std::to_string(ms));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class RdiagRealNetwork : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        skipReason_ = RealZtNetwork::UnavailableReason();
        if (!skipReason_.empty())
            return;
        network_ = new RealZtNetwork();
        auto start = Clock::now();
        if (!network_->Start(&setupError_))
            return;
        Figure("network_setup", MsSince(start));
    }

    static void TearDownTestSuite()
    {
        delete network_;
        network_ = nullptr;
    }

    void SetUp() override
    {
        if (!skipReason_.empty())
            GTEST_SKIP() << skipReason_;
        ASSERT_TRUE(setupError_.empty()) << setupError_;
    }

    static std::string Rdiag() { return rd_test::BinDir() + "/rdiag"; }

    // rdiag on the PC side; its standard output and error together.
    bool RunRdiag(const std::vector<std::string>& args, std::string* output, int timeoutMs = 15000)
    {
        std::vector<std::string> argv = {Rdiag()};
        argv.insert(argv.end(), args.begin(), args.end());
        output->clear();
        return network_->RunInPc(argv, timeoutMs, output);
    }

    // The PC in the network with its address, whatever an earlier case left.
    void EnsurePcUp()
    {
        std::string out;
        ASSERT_TRUE(network_->Authorize("pc", true));
        ASSERT_TRUE(RunRdiag({"join", RealZtNetwork::kNetworkNumber}, &out)) << out;
        ASSERT_TRUE(RunRdiag({"wait", RealZtNetwork::kNetworkNumber}, &out, 60000)) << out;
    }

    // vci-standin on the vehicle side's zt device, with its ready lines read.
    void StartVci(rd_test::ChildProcess& vci, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv
            = {rd_test::BinDir() + "/vci-standin", "--addr", std::string(RealZtNetwork::kVciAddress) + "/24"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(vci.Start(network_->VciCommand(argv)));
        // The stand-in's two halves start on two threads and print their ready lines in either
        // order; a wait reads past the lines it does not look for.
        for (const char* ready : {"chat listening on", "listening on 239.255.1.1:6154"}) {
            const std::vector<std::string>& seen = vci.Lines();
            const bool already = std::any_of(seen.begin(), seen.end(), [&](const std::string& line) {
                return line.find(ready) != std::string::npos;
            });
            ASSERT_TRUE(already || vci.WaitForLine(ready, 5000)) << ready;
        }
    }

    static inline std::string skipReason_;
    static inline std::string setupError_;
    static inline RealZtNetwork* network_ = nullptr;
};

TEST_F(RdiagRealNetwork, StatusShowsTheNodeOnline)
{
    std::string out;
    ASSERT_TRUE(RunRdiag({"status"}, &out)) << out;
    EXPECT_EQ(out, "address " + network_->PcNode() + " online true\n");
    ASSERT_TRUE(RunRdiag({"-j", "status"}, &out)) << out;
    const nlohmann::json status = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(status.is_object()) << out;
    EXPECT_EQ(status.value("address", ""), network_->PcNode());
    EXPECT_EQ(status.value("online", false), true);
}

TEST_F(RdiagRealNetwork, ExpandNamesTheNetworkOnTheRootsController)
{
    std::string out;
    ASSERT_TRUE(RunRdiag({"expand", RealZtNetwork::kNetworkNumber}, &out)) << out;
    EXPECT_EQ(out, network_->NetworkId() + "\n");
}

// The real controller keeps a new member waiting until someone authorises it: wait goes on through
// ACCESS_DENIED and ends with the address a moment after the authorisation.
TEST_F(RdiagRealNetwork, WaitEndsWhenTheControllerAuthorisesMidWait)
{
    std::string out;
    ASSERT_TRUE(network_->Authorize("pc", false));
    ASSERT_TRUE(RunRdiag({"leave-all"}, &out)) << out;
    ASSERT_TRUE(RunRdiag({"join", RealZtNetwork::kNetworkNumber}, &out)) << out;
    EXPECT_EQ(out, "joined " + network_->NetworkId() + "\n");

    rd_test::ChildProcess wait;
    // The shell reports rdiag's exit status, so that the test never has to stop rdiag itself.
    ASSERT_TRUE(wait.Start(network_->PcCommand(
        {"/bin/sh", "-c", "\"$0\" wait \"$1\" 2>&1; echo \"exit=$?\"", Rdiag(), RealZtNetwork::kNetworkNumber})));
    auto joined = Clock::now();
    ASSERT_TRUE(wait.WaitForLine("access denied", 30000)) << "no access denied within 30 s";
    Figure("join_to_access_denied", MsSince(joined));
    // Still waiting: the controller has not acted.
    std::string line;
    EXPECT_FALSE(wait.ReadLine(line, 3000)) << line;
    ASSERT_TRUE(RunRdiag({"status-of", RealZtNetwork::kNetworkNumber}, &out)) << out;
    EXPECT_TRUE(Contains(out, " ACCESS_DENIED")) << out;

    auto authorised = Clock::now();
    ASSERT_TRUE(network_->Authorize("pc", true));
    ASSERT_TRUE(wait.WaitForLine(std::string(RealZtNetwork::kPcAddress) + "/24", 30000, &line))
        << "wait did not end after the authorisation";
    Figure("authorised_to_ok", MsSince(authorised));
    EXPECT_TRUE(wait.WaitForLine("exit=", 5000, &line));
    EXPECT_EQ(line, "exit=0");

    ASSERT_TRUE(RunRdiag({"status-of", RealZtNetwork::kNetworkNumber}, &out)) << out;
    EXPECT_EQ(out, network_->NetworkId() + " OK 10.147.17.5/24 vehicle-diagnosis\n");
    ASSERT_TRUE(RunRdiag({"networks"}, &out)) << out;
    EXPECT_TRUE(Contains(out, network_->NetworkId())) << out;
}

// A member already authorised goes straight to OK after its join.
TEST_F(RdiagRealNetwork, AuthorisedMemberGoesStraightToOk)
{
    std::string out;
    ASSERT_TRUE(network_->Authorize("pc", true));
    ASSERT_TRUE(RunRdiag({"leave-all"}, &out)) << out;
    auto start = Clock::now();
    ASSERT_TRUE(RunRdiag({"join", RealZtNetwork::kNetworkNumber}, &out)) << out;
    ASSERT_TRUE(RunRdiag({"wait", RealZtNetwork::kNetworkNumber}, &out, 60000)) << out;
    Figure("authorised_join_to_ok", MsSince(start));
    EXPECT_FALSE(Contains(out, "access denied")) << out;
    EXPECT_TRUE(Contains(out, "10.147.17.5/24")) << out;
}

// A number the controller has no network for: the service answers NOT_FOUND after a while, and
// wait ends with a failure that says so.
TEST_F(RdiagRealNetwork, UnknownNumberEndsTheWaitAsNotFound)
{
    std::string out;
    ASSERT_TRUE(RunRdiag({"join", "00000001"}, &out)) << out;
    auto start = Clock::now();
    EXPECT_FALSE(RunRdiag({"wait", "00000001"}, &out, 60000)) << out;
    Figure("unknown_number_to_not_found", MsSince(start));
    std::string status;
    ASSERT_TRUE(RunRdiag({"status-of", "00000001"}, &status)) << status;
    EXPECT_TRUE(Contains(status, "NOT_FOUND")) << status;
    EXPECT_TRUE(RunRdiag({"leave", "00000001"}, &out)) << out;
}

// Both reply modes. A vci-standin that has just started is not yet known to its own service as a
// member of the request group (the service reads the device's memberships every few seconds), and
// group replies reach the PC only once its service knows the PC's membership of the reply group,
// which rdiag holds only for a pass: the first passes may hear nothing in either mode. A warm pass
// then hears the answer at once.
TEST_F(RdiagRealNetwork, DiscoverInBothReplyModes)
{
    struct DiscoverCase
    {
        const char* replyMode; // vci-standin's --reply
        int passes; // rdiag discover passes allowed until the interface answers
    };
    const DiscoverCase cases[] = {
        {.replyMode = "unicast", .passes = 10},
        {.replyMode = "group", .passes = 15},
    };
    ASSERT_NO_FATAL_FAILURE(EnsurePcUp());
    const std::string own = std::string(RealZtNetwork::kPcAddress) + "/24";
    const std::string expected = "VAS6154 real\t" + std::string(RealZtNetwork::kVciAddress) + "\n";
    for (const DiscoverCase& row : cases) {
        SCOPED_TRACE(row.replyMode);
        rd_test::ChildProcess vci;
        ASSERT_NO_FATAL_FAILURE(StartVci(vci, {"--label", "VAS6154 real", "--reply", row.replyMode}));
        std::string out;
        int pass = 0;
        bool found = false;
        auto start = Clock::now();
        while (!found && pass < row.passes) {
            ++pass;
            found = RunRdiag({"discover", own}, &out, 10000);
        }
        ASSERT_TRUE(found) << "no answer in " << pass << " passes: " << out;
        EXPECT_EQ(out, expected);
        Figure((std::string("discover_") + row.replyMode + "_first_found").c_str(), MsSince(start));
        std::printf("figure: discover_%s_passes %d\n", row.replyMode, pass);

        auto warm = Clock::now();
        ASSERT_TRUE(RunRdiag({"discover", own}, &out, 10000)) << out;
        Figure((std::string("discover_") + row.replyMode + "_warm_pass").c_str(), MsSince(warm));
        EXPECT_EQ(out, expected);
        EXPECT_TRUE(vci.WaitForLine(std::string("reply to ")
                                        + (row.replyMode == std::string("group") ? "239.255.1.2" : "10.147.17.5")
                                        + ":6154",
                                    2000));
    }
}

// The chat both ways: the PC's line reaches the vehicle side, which sends it back.
TEST_F(RdiagRealNetwork, ChatBothWays)
{
    ASSERT_NO_FATAL_FAILURE(EnsurePcUp());
    rd_test::ChildProcess vci;
    ASSERT_NO_FATAL_FAILURE(StartVci(vci, {"--chat-label", "vci", "--echo"}));

    rd_test::ChildProcess chat;
    const char* script
        = "sleep 0.5; printf 'hello 你好\\n' | \"$0\" chat --local \"$1\" --peer \"$2\" --wait 5000 2>&1; "
          "echo \"exit=$?\"";
    ASSERT_TRUE(chat.Start(network_->PcCommand(
        {"/bin/sh", "-c", script, Rdiag(), RealZtNetwork::kPcAddress, RealZtNetwork::kVciAddress})));
    ASSERT_TRUE(chat.WaitForLine("connected", 10000));
    auto sent = Clock::now();
    ASSERT_TRUE(chat.WaitForLine("hello 你好", 10000)) << "the echo did not come back";
    Figure("rdiag_chat_round_trip", MsSince(sent));
    EXPECT_TRUE(vci.WaitForLine("text: hello 你好", 2000));
    EXPECT_TRUE(vci.WaitForLine("sent ", 2000));
    std::string exitLine;
    EXPECT_TRUE(chat.WaitForLine("exit=", 10000, &exitLine));
    EXPECT_EQ(exitLine, "exit=0");
    const auto& lines = chat.Lines();
    bool labelled = false;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        labelled = labelled || (lines[i] == "vci:" && lines[i + 1] == "hello 你好");
    EXPECT_TRUE(labelled) << "the peer's line is shown under its label";
}

// Last: leave-all leaves every network; the service lists none and the zt device goes.
TEST_F(RdiagRealNetwork, ZLeaveAllLeavesEveryNetwork)
{
    ASSERT_NO_FATAL_FAILURE(EnsurePcUp());
    std::string out;
    ASSERT_TRUE(RunRdiag({"leave-all"}, &out)) << out;
    std::string body;
    ASSERT_TRUE(network_->Api("pc", "GET", "/network", &body)) << body;
    EXPECT_EQ(nlohmann::json::parse(body, nullptr, false), nlohmann::json::array()) << body;
    EXPECT_TRUE(rd_test::WaitUntil(
        [&] {
            std::string addresses;
            return network_->RunInPc({"ip", "-4", "-o", "addr", "show"}, 5000, &addresses)
                && !Contains(addresses, "10.147.17.5/");
        },
        10000))
        << "the PC still has its network address";
}

} // namespace
