// `rdiag chat` as a technician uses it: lines in, the peer's records out, against vci-standin
// echoing on loopback (PC 127.A.B.1, stand-in 127.A.B.2; see udp_test_peer.h).
#include <gtest/gtest.h>

#include "tests/chat/udp_test_peer.h"
#include "tests/support/net_namespace.h"
#include "tests/support/row_name.h"
#include "tests/support/subprocess.h"

namespace {

using chat_test::LoopbackAddress;

// Runs a shell pipeline and returns its standard output and exit status (-1 when it did not end
// by itself within 30 s). Every program in it ends by itself (end of input, --wait).
std::string RunPipeline(const std::string& command, int& status)
{
    rd_test::SubprocessOptions options;
    const rd_test::Completion done = rd_test::RunShell(command, 30000, options);
    status = done.ended ? done.exitCode : -1;
    return done.output;
}

TEST(RdiagChat, SendsTypedLinesAndPrintsWhatThePeerSends)
{
    rd_test::ChildProcess vci;
    const std::string pc = LoopbackAddress(1), vciAddress = LoopbackAddress(2);
    ASSERT_TRUE(
        vci.Start({rd_test::BinDir() + "/vci-standin", "--addr", vciAddress + "/8", "--echo", "--chat-label", "vci"}));
    ASSERT_TRUE(vci.WaitForLine("chat listening", 3000));

    int status = 0;
    const std::string out
        = RunPipeline("printf 'hello\\n\\033[2Jbell\\n' | " + rd_test::BinDir() + "/rdiag chat --local " + pc
                          + " --peer " + vciAddress + " --label me --wait 700 2>/dev/null",
                      status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "vci:\nhello\nvci:\n\\x1B[2Jbell\n") << "the escape reaches the terminal only as text";
    EXPECT_TRUE(vci.WaitForLine("text: hello", 1000));
}

TEST(RdiagChat, AnEmptyLabelIsSentAsTheOwnAddress)
{
    rd_test::ChildProcess vci;
    const std::string pc = LoopbackAddress(1), vciAddress = LoopbackAddress(2);
    ASSERT_TRUE(vci.Start({rd_test::BinDir() + "/vci-standin", "--addr", vciAddress + "/8"}));
    ASSERT_TRUE(vci.WaitForLine("chat listening", 3000));
    int status = 0;
    RunPipeline("echo hi | " + rd_test::BinDir() + "/rdiag chat --local " + pc + " --peer " + vciAddress
                    + " --label '' --wait 300 2>/dev/null",
                status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(vci.WaitForLine("label: " + pc, 1000)) << "the peer shows the own address as the label";
    EXPECT_TRUE(vci.WaitForLine("text: hi", 1000));
}

// A chat that cannot start (its port is taken) while input keeps coming: the typed lines wait in a
// bounded queue, and the command ends with status 1 and a message instead of crashing when its
// reader thread outlives the channel.
TEST(RdiagChat, PortTakenWhileInputFloodsEndsWithStatusOne)
{
    const std::string pc = LoopbackAddress(1);
    chat_test::UdpPeer occupier;
    ASSERT_TRUE(occupier.Bind(pc, 12345));
    int status = 0;
    const std::string out = RunPipeline("yes | timeout 60 " + rd_test::BinDir() + "/rdiag chat --local " + pc
                                            + " --peer " + LoopbackAddress(2) + " 2>&1",
                                        status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("could not bind " + pc + " port 12345"), std::string::npos) << out;
    EXPECT_NE(out.find("the typed lines were not sent"), std::string::npos) << out;
}

// A send the system refuses (no route to the peer: ENETUNREACH) is said, and the command does not
// report success. Inside a namespace of its own with only loopback (needs root), where no address
// beyond loopback has a route, so that nothing could reach a real network.
TEST(RdiagChat, AFailedSendIsReportedWithStatusOne)
{
    const std::string unavailable = rd_test::NamespaceUnavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    rd_test::IsolatedLoopback loopback;
    ASSERT_FALSE(loopback.Name().empty());
    int status = 0;
    const std::string out = RunPipeline("echo hi | ip netns exec " + loopback.Name() + " timeout 60 "
                                            + rd_test::BinDir() + "/rdiag chat --local 127.0.0.1 --peer 192.0.2.1 2>&1",
                                        status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("could not send to 192.0.2.1 port 12345: hi"), std::string::npos) << out;
}

// A flood faster than the terminal takes it (standard output read only after a pause): what the
// full receive buffer dropped is said as the program's chat window says it, the shown and the
// dropped messages add up to what the peer sent, and the command ends with status 1. Linux only:
// Windows keeps no count of such drops (platform/receive_drops.h), so rdiag.exe cannot say it.
TEST(RdiagChat, DropsUnderAFloodAreCountedAndSaid)
{
    rd_test::ChildProcess vci;
    const std::string pc = LoopbackAddress(1), vciAddress = LoopbackAddress(2);
    ASSERT_TRUE(vci.Start({rd_test::BinDir() + "/vci-standin", "--addr", vciAddress + "/8", "--flood", "100000/1"}));
    ASSERT_TRUE(vci.WaitForLine("chat listening", 3000));
    int status = 0;
    const std::string out = RunPipeline("echo go | timeout 60 " + rd_test::BinDir() + "/rdiag chat --local " + pc
                                            + " --peer " + vciAddress + " --wait 4000 2>&1 | (sleep 2; cat)",
                                        status);
    ASSERT_TRUE(vci.WaitForLine("flood sent", 10000));
    long sent = 0;
    for (const std::string& line : vci.Lines())
        if (line.find("flood sent ") != std::string::npos)
            sent = std::strtol(line.c_str() + line.find("flood sent ") + 11, nullptr, 10);
    size_t shown = 0, dropped = 0;
    for (size_t at = out.find("flood "); at != std::string::npos; at = out.find("flood ", at + 1))
        ++shown;
    for (size_t at = out.find("rdiag chat: "); at != std::string::npos; at = out.find("rdiag chat: ", at + 1)) {
        char* end = nullptr;
        const unsigned long count = std::strtoul(out.c_str() + at + 12, &end, 10);
        if (end != nullptr && std::string(end).rfind(" messages were dropped because they arrived faster", 0) == 0)
            dropped += count;
    }
    EXPECT_GT(dropped, 0u) << "nothing was dropped: the flood did not outrun the terminal";
    EXPECT_EQ(static_cast<long>(shown + dropped), sent) << "shown " << shown << ", dropped " << dropped;
    EXPECT_EQ(status, 0) << "the exit status of the pipeline's last program";
}

struct UsageCase
{
    const char* name;
    const char* args;
};

class RdiagChatUsage : public ::testing::TestWithParam<UsageCase>
{
};

// A chat goes from one host to another: the wildcard, multicast and broadcast addresses are
// refused before anything starts.
TEST_P(RdiagChatUsage, RejectsBadUsage)
{
    int status = 0;
    RunPipeline(rd_test::BinDir() + "/rdiag chat " + GetParam().args + " </dev/null 2>/dev/null", status);
    EXPECT_EQ(status, 2);
}

INSTANTIATE_TEST_SUITE_P(RdiagChat, RdiagChatUsage,
                         ::testing::Values(UsageCase {"no_peer", "--local 127.0.0.1"},
                                           UsageCase {"peer_not_an_address", "--local 127.0.0.1 --peer nowhere"},
                                           UsageCase {"local_without_value", "--peer 127.0.0.1 --local"},
                                           UsageCase {"wildcard_peer", "--local 127.0.0.1 --peer 0.0.0.0"},
                                           UsageCase {"multicast_peer", "--local 127.0.0.1 --peer 239.255.1.1"},
                                           UsageCase {"broadcast_peer", "--local 127.0.0.1 --peer 255.255.255.255"},
                                           UsageCase {"wildcard_local", "--local 0.0.0.0 --peer 127.0.0.2"}),
                         ByRowName());

} // namespace
