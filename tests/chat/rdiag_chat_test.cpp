// `rdiag chat` as a technician uses it: lines in, the peer's records out, against vci-standin
// echoing on loopback (PC 127.A.B.1, stand-in 127.A.B.2; see udp_test_peer.h).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "tests/chat/udp_test_peer.h"
#include "tests/support/net_namespace.h"

namespace {

using chat_test::LoopbackAddress;

// Runs a shell pipeline and returns its standard output and exit status. Every program in it ends
// by itself (end of input, --wait), and ctest's time-out bounds the rest.
std::string RunPipeline(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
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

// A send the system refuses (a broadcast address without SO_BROADCAST: EACCES) is said, and the
// command does not report success. Inside a namespace of its own with only loopback (needs root),
// so that not even a refused broadcast could reach a real network.
TEST(RdiagChat, AFailedSendIsReportedWithStatusOne)
{
    const std::string unavailable = rd_test::NamespaceUnavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    rd_test::IsolatedLoopback loopback;
    ASSERT_FALSE(loopback.Name().empty());
    int status = 0;
    const std::string out
        = RunPipeline("echo hi | ip netns exec " + loopback.Name() + " timeout 60 " + rd_test::BinDir()
                          + "/rdiag chat --local 127.0.0.1 --peer 255.255.255.255 2>&1",
                      status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("could not send to 255.255.255.255 port 12345: hi"), std::string::npos) << out;
}

TEST(RdiagChat, RejectsBadUsage)
{
    for (const char* args : {"--local 127.0.0.1", "--local 127.0.0.1 --peer nowhere", "--peer 127.0.0.1 --local"}) {
        int status = 0;
        RunPipeline(rd_test::BinDir() + "/rdiag chat " + args + " </dev/null 2>/dev/null", status);
        EXPECT_EQ(status, 2) << args;
    }
}

} // namespace
