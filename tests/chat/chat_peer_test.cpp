// vci-standin's chat half against the program's transport on loopback: what it prints of what the
// PC sends, what it sends (--say, --echo, the malformed modes, another source address) and how the
// transport shows it. The PC is 127.A.B.1, the stand-in 127.A.B.2 (see udp_test_peer.h). Under Wine
// the PC is the test program in a namespace of its own (10.147.17.5) and the stand-in the Linux
// program across a veth pair (10.147.17.20; another source 10.147.17.21); needs root there.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "chat/chat_send_queue.h"
#include "chat/chat_transport_thread.h"
#include "platform/network_environment.h"
#include "platform/synch.h"
#include "tests/chat/recording_chat_window.h"
#include "tests/chat/udp_test_peer.h"
#include "tests/support/net_namespace.h"

namespace {

using chat_test::PeerSide;

constexpr int kWaitMs = 3000;

class ChatPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto why = PeerSide::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(NetworkEnvironmentStart());
        std::string error;
        ASSERT_TRUE(side_.Start(&error)) << error;
        ASSERT_TRUE(thread_.Start());
        channel_.Start({.nodeAddress = "", .localAddress = pcAddress_, .peerAddress = vciAddress_});
        ASSERT_TRUE(window_.WaitForButtonStates(1, kWaitMs));
        ASSERT_TRUE(window_.ButtonStates().back());
    }
    void TearDown() override
    {
        vci_.Stop();
        thread_.Stop();
        side_.Stop();
        NetworkEnvironmentEnd();
    }

    void StartVci(std::vector<std::string> extra)
    {
        std::vector<std::string> argv = {rd_test::BinDir() + "/vci-standin", "--addr", side_.PeerCidr()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::string error;
        ASSERT_TRUE(vci_.Start(argv, side_.PeerNetns(), &error)) << error;
        ASSERT_TRUE(vci_.WaitForLine("chat listening on " + vciAddress_ + ":12345", kWaitMs));
    }
    // Waits for the stand-in to report a send, then a little for the transport to show it.
    void WaitForVciSend()
    {
        ASSERT_TRUE(vci_.WaitForLine("sent ", kWaitMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    PeerSide side_;
    const std::string pcAddress_ = side_.PcAddress();
    const std::string vciAddress_ = side_.PeerAddress();
    ChatChannel channel_;
    RecordingChatWindow window_;
    ChatTransportThread thread_ {channel_, window_};
    rd_test::ChildProcess vci_;
};

TEST_F(ChatPeerTest, PrintsEachRecordOfWhatThePcSends)
{
    StartVci({});
    ASSERT_EQ(QueueChatMessage(channel_, L"ab", L"h\u00e9\U0001F600\nx"), 1u);
    std::string line;
    ASSERT_TRUE(vci_.WaitForLine("received ", kWaitMs, &line));
    EXPECT_EQ(line.rfind("received 22 bytes from " + pcAddress_ + ":", 0), 0u) << line;
    // The stand-in's discovery half says that it listens from a thread of its own, possibly only now.
    ASSERT_TRUE(vci_.WaitForLine("label: ", kWaitMs, &line));
    EXPECT_EQ(line, "label: ab");
    ASSERT_TRUE(vci_.ReadLine(line, kWaitMs));
    EXPECT_EQ(line, "text: h\u00e9\U0001F600\\nx") << "one line per record, the line feed escaped";
}

TEST_F(ChatPeerTest, EchoesATextBackToTheSender)
{
    StartVci({"--echo", "--chat-label", "vci"});
    QueueChatMessage(channel_, L"node", L"ping");
    ASSERT_TRUE(window_.WaitForAppends(2, kWaitMs));
    EXPECT_EQ(window_.PeerTexts(), (std::vector<std::wstring> {L"vci:\n", L"ping\n"}));
}

TEST_F(ChatPeerTest, WithoutPeerItAnswersTheSourceOfTheLastDatagram)
{
    StartVci({"--say", "queued until the PC is known"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(window_.Appends().empty());
    QueueChatMessage(channel_, L"node", L"hello");
    ASSERT_TRUE(window_.WaitForAppends(2, kWaitMs));
    EXPECT_EQ(window_.PeerTexts().back(), L"queued until the PC is known\n");
}

TEST_F(ChatPeerTest, DatagramsFromAnotherSourceAddressAreNotShown)
{
    StartVci({"--peer", pcAddress_, "--from", side_.StrangerAddress(), "--say", "spoofed"});
    WaitForVciSend();
    EXPECT_TRUE(window_.Appends().empty());
}

TEST_F(ChatPeerTest, FloodBeginsAtTheFirstDatagramAndSendsRateTimesSecondsInOrder)
{
    StartVci({"--flood", "500/1", "--chat-label", "vci"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(window_.Appends().empty()) << "the flood waits for the PC's first datagram";
    QueueChatMessage(channel_, L"node", L"go");
    ASSERT_TRUE(vci_.WaitForLine("flood sent 500 datagrams (0 failed)", kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Every shown message is a label line and a text line, numbers rising; the transport may lose
    // what does not fit its receive buffer, never reorder.
    const auto texts = window_.PeerTexts();
    ASSERT_GE(texts.size(), 2u);
    ASSERT_EQ(texts.size() % 2, 0u);
    long last = 0;
    for (size_t i = 0; i < texts.size(); i += 2) {
        EXPECT_EQ(texts[i], L"vci:\n");
        ASSERT_EQ(texts[i + 1].rfind(L"flood ", 0), 0u);
        const long number = std::stol(texts[i + 1].substr(6));
        EXPECT_GT(number, last);
        EXPECT_LE(number, 500);
        last = number;
    }
}

// Each mode sends "hi" under the label "ab" malformed its way; the transport shows what the format
// allows of it.
struct FaultCase
{
    const char* mode;
    std::vector<std::wstring> shown;
};

class ChatPeerFaultTest : public ChatPeerTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(ChatPeerFaultTest, TheTransportShowsWhatTheFormatAllows)
{
    std::vector<std::string> args = {"--peer", pcAddress_, "--chat-label", "ab", "--say", "hi"};
    if (std::string(GetParam().mode) != "none")
        args.insert(args.end(), {"--chat-fault", GetParam().mode});
    StartVci(args);
    WaitForVciSend();
    EXPECT_EQ(window_.PeerTexts(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Modes, ChatPeerFaultTest,
                         ::testing::Values(FaultCase {"none", {L"ab:\n", L"hi\n"}}, FaultCase {"zero-count", {}},
                                           FaultCase {"past-end", {L"ab:\n"}},
                                           FaultCase {"odd-count", {L"ab:\n", L"hi\n"}},
                                           FaultCase {"unknown-type", {L"ab:\n"}}, FaultCase {"oversize", {}}),
                         [](const ::testing::TestParamInfo<FaultCase>& p) {
                             std::string name = p.param.mode;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
