// The chat transport thread with real sockets on loopback: PC at 127.A.B.1, peer at 127.A.B.2,
// a stranger at 127.A.B.3 (see udp_test_peer.h). Every test binds port 12345 (RESOURCE_LOCK).
// Under Wine the transport's sockets cannot share a namespace with the peer's (Wine binds a
// socket given a unicast address to the wildcard address, and on loopback sends from 127.0.0.1):
// there the test program is the PC in a namespace of its own (10.147.17.5) and the peer's sockets
// are a Linux process's across a veth pair (10.147.17.20, the stranger 10.147.17.21); needs root.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "chat/chat_datagram.h"
#include "chat/chat_send_queue.h"
#include "chat/chat_transport_thread.h"
#include "platform/network_environment.h"
#include "platform/receive_drops.h"
#include "platform/synch.h"
#include "platform/thread.h"
#include "tests/chat/recording_chat_window.h"
#include "tests/chat/udp_test_peer.h"
#include "tests/support/test_platform.h"
#include "tests/support/wait_until.h"

namespace {

using chat_test::OpenDescriptors;
using chat_test::PeerSide;
using chat_test::PeerSocket;
using chat_test::UdpPeer;
using Bytes = std::vector<unsigned char>;

constexpr int kWaitMs = 3000;

Bytes Message(const std::wstring& label, const std::wstring& text)
{
    return EncodeChatMessage(label, text).at(0);
}

// A valid message padded to exactly size bytes with text units (size even, at least 8).
Bytes MessageOfSize(size_t size)
{
    return Message(L"p", std::wstring((size - 8) / 2, L'x'));
}

class ChatTransportTest : public ::testing::Test
{
protected:
    // The program starts the networking environment (Winsock on Windows) before any socket.
    void SetUp() override
    {
        if (auto why = PeerSide::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(NetworkEnvironmentStart());
        std::string error;
        ASSERT_TRUE(side_.Start(&error)) << error;
        ASSERT_TRUE(peer_.Bind(peerAddress_, kChatPort)) << "the peer's port is taken";
    }
    void TearDown() override
    {
        if (thread_)
            thread_->Stop();
        peer_.Close();
        side_.Stop();
        NetworkEnvironmentEnd();
    }

    void StartThread(ChatTransportOptions options = {})
    {
        thread_ = std::make_unique<ChatTransportThread>(channel_, window_, std::move(options));
        ASSERT_TRUE(thread_->Start());
    }
    // A stop served while idle: returns once the thread has taken it, with the descriptors then open.
    int SyncIdle()
    {
        const size_t before = window_.ButtonStates().size();
        SetEvent(channel_.stopEvent);
        EXPECT_TRUE(window_.WaitForButtonStates(before + 1, kWaitMs));
        return OpenDescriptors();
    }
    // Signals startEvent with the test's addresses and waits for "btn_send" to be enabled.
    void Connect()
    {
        const size_t before = window_.ButtonStates().size();
        channel_.Start({.nodeAddress = "node", .localAddress = pcAddress_, .peerAddress = peerAddress_});
        ASSERT_TRUE(window_.WaitForButtonStates(before + 1, kWaitMs));
        ASSERT_TRUE(window_.ButtonStates().back());
    }
    // The transport serves no event while starting: a stop signalled behind a start is served
    // once the start is over, and its "btn_send" change tells the test so.
    void WaitUntilStartIsOver(int timeoutMs)
    {
        const size_t before = window_.ButtonStates().size();
        SetEvent(channel_.stopEvent);
        ASSERT_TRUE(window_.WaitForButtonStates(before + 1, timeoutMs));
    }
    size_t QueueSize()
    {
        std::lock_guard<std::mutex> lock(channel_.sendQueueMutex);
        return channel_.sendQueue.size();
    }
    bool ThreadRunning() { return WaitForSingleObject(thread_->Handle(), 0) == WAIT_TIMEOUT; }
    // An own address at which the transport's binds fail, while blocker stays bound: one on no
    // interface of this machine (192.0.2.1, for documentation). Wine binds any address it is given
    // (one on no interface to the wildcard address), so under Wine the chat port of the PC's
    // address is held by blocker without address reuse instead: the sending socket binds, and
    // every try of the receiving one fails.
    std::string UnbindableAddress(UdpPeer& blocker)
    {
        if (!rd_test::UnderWine())
            return "192.0.2.1";
        EXPECT_TRUE(blocker.Bind(pcAddress_, kChatPort));
        return pcAddress_;
    }

    PeerSide side_;
    const std::string pcAddress_ = side_.PcAddress();
    const std::string peerAddress_ = side_.PeerAddress();
    const std::string strangerAddress_ = side_.StrangerAddress();
    ChatChannel channel_;
    RecordingChatWindow window_;
    PeerSocket peer_ {side_};
    std::unique_ptr<ChatTransportThread> thread_;
};

TEST_F(ChatTransportTest, DatagramsQueuedWhileIdleGoOutInOrderAtTheFirstSendAfterAStart)
{
    StartThread();
    const std::vector<Bytes> queued = {Message(L"n", L"one"), Message(L"n", L"two"), Message(L"n", L"three")};
    for (const auto& datagram : queued)
        QueueChatDatagram(channel_, datagram); // each signals sendEvent, used up while idle
    EXPECT_FALSE(peer_.Receive(200).has_value());
    EXPECT_EQ(QueueSize(), queued.size());

    Connect();
    EXPECT_FALSE(peer_.Receive(100).has_value()) << "a start alone sends nothing";
    SetEvent(channel_.sendEvent);
    for (const auto& expected : queued) {
        auto got = peer_.Receive(kWaitMs);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->bytes, expected);
        EXPECT_EQ(got->from, pcAddress_);
    }
    EXPECT_EQ(QueueSize(), 0u);
}

TEST_F(ChatTransportTest, StopWhileIdleDisablesTheButtonAndChangesNothingElse)
{
    StartThread();
    QueueChatDatagram(channel_, Message(L"n", L"kept"));
    SetEvent(channel_.stopEvent);
    ASSERT_TRUE(window_.WaitForButtonStates(1, kWaitMs));
    EXPECT_EQ(window_.ButtonStates(), std::vector<bool> {false});
    EXPECT_EQ(QueueSize(), 1u);
    EXPECT_TRUE(window_.Appends().empty());
    EXPECT_TRUE(ThreadRunning());
}

TEST_F(ChatTransportTest, StopWhileConnectedReleasesThePortAndDisablesTheButton)
{
    StartThread();
    const int idle = SyncIdle();
    Connect();
    SetEvent(channel_.stopEvent);
    ASSERT_TRUE(window_.WaitForButtonStates(3, kWaitMs));
    EXPECT_EQ(window_.ButtonStates(), (std::vector<bool> {false, true, false}));
    UdpPeer probe;
    EXPECT_TRUE(probe.Bind(pcAddress_, kChatPort));
    probe.Close();
    EXPECT_EQ(OpenDescriptors(), idle);
    EXPECT_TRUE(ThreadRunning());
}

// The session worker hands over another interface while the chat runs: one start, no stop. The
// transport closes its pair, binds again and from then on sends to the new peer only.
TEST_F(ChatTransportTest, AStartWhileConnectedMovesTheChatToTheNewPeer)
{
    StartThread();
    Connect();
    PeerSocket second {side_};
    ASSERT_TRUE(second.Bind(strangerAddress_, kChatPort)) << "the second peer's port is taken";
    const size_t before = window_.ButtonStates().size();
    const ChatPeer moved {
        .nodeAddress = "node", .localAddress = pcAddress_, .peerAddress = strangerAddress_, .peerLabel = "VCI-two"};
    channel_.Start(moved);
    ASSERT_TRUE(window_.WaitForButtonStates(before + 1, kWaitMs));
    EXPECT_TRUE(window_.ButtonStates().back());
    const std::vector<ChatPeer> peers = window_.Peers();
    ASSERT_EQ(peers.size(), 2u) << "one report for each start, none for a stop";
    EXPECT_EQ(peers[0].peerAddress, peerAddress_);
    EXPECT_EQ(peers[1], moved);

    QueueChatDatagram(channel_, Message(L"node", L"to the second"));
    auto got = second.Receive(kWaitMs);
    ASSERT_TRUE(got.has_value()) << "the new peer received nothing";
    EXPECT_EQ(got->bytes, Message(L"node", L"to the second"));
    EXPECT_FALSE(peer_.Receive(300).has_value()) << "the first peer still receives";
    second.Close();
}

TEST_F(ChatTransportTest, DatagramsFromAnyOtherAddressAreNotShown)
{
    StartThread();
    Connect();
    PeerSocket stranger {side_};
    UdpPeer own;
    ASSERT_TRUE(stranger.Bind(strangerAddress_, 0));
    ASSERT_TRUE(own.Bind(pcAddress_, 0)); // the PC's own address, another port
    ASSERT_TRUE(stranger.SendTo(Message(L"s", L"stranger"), pcAddress_, kChatPort));
    ASSERT_TRUE(own.SendTo(Message(L"o", L"own"), pcAddress_, kChatPort));
    ASSERT_TRUE(peer_.SendTo(Message(L"ab", L"hi"), pcAddress_, kChatPort));
    ASSERT_TRUE(window_.WaitForAppends(2, kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(window_.Appends(), (std::vector<RecordingChatWindow::Append> {{L"ab:\n", false}, {L"hi\n", false}}));
}

TEST_F(ChatTransportTest, DatagramsWaitingTogetherAreShownInArrivalOrder)
{
    StartThread();
    Connect();
    window_.HoldAppends();
    ASSERT_TRUE(peer_.SendTo(Message(L"p", L"0"), pcAddress_, kChatPort));
    ASSERT_TRUE(window_.WaitUntilHolding(kWaitMs));
    for (const wchar_t* text : {L"1", L"2", L"3"})
        ASSERT_TRUE(peer_.SendTo(Message(L"p", text), pcAddress_, kChatPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window_.ReleaseAppends();
    ASSERT_TRUE(window_.WaitForAppends(8, kWaitMs));
    EXPECT_EQ(window_.PeerTexts(),
              (std::vector<std::wstring> {L"p:\n", L"0\n", L"p:\n", L"1\n", L"p:\n", L"2\n", L"p:\n", L"3\n"}));
}

TEST_F(ChatTransportTest, LargerThanTheBufferIsNeverShownAndNothingBehindItIsLost)
{
    StartThread();
    Connect();
    window_.HoldAppends();
    ASSERT_TRUE(peer_.SendTo(Message(L"p", L"0"), pcAddress_, kChatPort));
    ASSERT_TRUE(window_.WaitUntilHolding(kWaitMs));
    // Waiting together: 1025 bytes (never shown), then a full buffer, then one that no longer fits
    // behind it and is read at the next wake-up.
    Bytes oversize = MessageOfSize(1024);
    oversize.push_back(0x00);
    ASSERT_TRUE(peer_.SendTo(oversize, pcAddress_, kChatPort));
    ASSERT_TRUE(peer_.SendTo(MessageOfSize(1024), pcAddress_, kChatPort));
    ASSERT_TRUE(peer_.SendTo(Message(L"p", L"after"), pcAddress_, kChatPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window_.ReleaseAppends();
    ASSERT_TRUE(window_.WaitForAppends(6, kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(
        window_.PeerTexts(),
        (std::vector<std::wstring> {L"p:\n", L"0\n", L"p:\n", std::wstring(508, L'x') + L"\n", L"p:\n", L"after\n"}));
}

// Hostile datagrams from the peer, each waiting in the queue right before a well-formed one: a
// malformed datagram ends only its own decoding, never the next datagram's.
struct HostileDatagramCase
{
    const char* name;
    Bytes hostile;
    std::vector<std::wstring> shownOfHostile; // what the hostile datagram itself shows
};

void PrintTo(const HostileDatagramCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostileChatDatagrams : public ChatTransportTest, public ::testing::WithParamInterface<HostileDatagramCase>
{
};

TEST_P(HostileChatDatagrams, EndOnlyThemselves)
{
    const HostileDatagramCase& row = GetParam();
    StartThread();
    Connect();
    window_.HoldAppends();
    ASSERT_TRUE(peer_.SendTo(Message(L"p", L"0"), pcAddress_, kChatPort));
    ASSERT_TRUE(window_.WaitUntilHolding(kWaitMs));
    ASSERT_TRUE(peer_.SendTo(row.hostile, pcAddress_, kChatPort));
    ASSERT_TRUE(peer_.SendTo(Message(L"ab", L"hi"), pcAddress_, kChatPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window_.ReleaseAppends();
    std::vector<std::wstring> expected = {L"p:\n", L"0\n"};
    expected.insert(expected.end(), row.shownOfHostile.begin(), row.shownOfHostile.end());
    expected.insert(expected.end(), {L"ab:\n", L"hi\n"});
    ASSERT_TRUE(window_.WaitForAppends(expected.size(), kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(window_.PeerTexts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Peer, HostileChatDatagrams,
    ::testing::Values(
        // A sender record of 16 bytes with only 2 in its datagram.
        HostileDatagramCase {
            .name = "record_past_its_end", .hostile = {0x00, 0x10, 0x00, 0x61, 0x00}, .shownOfHostile = {}},
        HostileDatagramCase {.name = "label_then_text_past_its_end",
                             .hostile = {0x00, 0x02, 0x00, 0x61, 0x00, 0x01, 0x40, 0x00, 0x62},
                             .shownOfHostile = {L"a:\n"}},
        HostileDatagramCase {.name = "zero_count", .hostile = {0x01, 0x00, 0x00}, .shownOfHostile = {}},
        HostileDatagramCase {.name = "header_cut_short", .hostile = {0x00, 0x02}, .shownOfHostile = {}},
        HostileDatagramCase {.name = "unknown_type", .hostile = {0x07, 0x02, 0x00, 0x61, 0x00}, .shownOfHostile = {}},
        HostileDatagramCase {
            .name = "odd_count_then_cut", .hostile = {0x01, 0x03, 0x00, 0x61, 0x00, 0x62}, .shownOfHostile = {L"a\n"}}),
    [](const ::testing::TestParamInfo<HostileDatagramCase>& row) { return std::string(row.param.name); });

TEST_F(ChatTransportTest, ADatagramThatCannotBeSentIsReportedToTheWindow)
{
    // Sending to the limited broadcast address without SO_BROADCAST fails at once (EACCES).
    StartThread();
    channel_.Start({.nodeAddress = "", .localAddress = pcAddress_, .peerAddress = "255.255.255.255"});
    ASSERT_TRUE(window_.WaitForButtonStates(1, kWaitMs));
    ASSERT_EQ(QueueChatMessage(channel_, L"node", L"hello vehicle"), 1u);
    ASSERT_TRUE(window_.WaitForFailures(1, kWaitMs));
    EXPECT_EQ(window_.Failures(), std::vector<std::wstring> {L"hello vehicle"});
    EXPECT_EQ(QueueSize(), 0u) << "the datagram left the queue";
}

TEST_F(ChatTransportTest, SentDatagramsAreNotReportedAsFailures)
{
    StartThread();
    Connect();
    ASSERT_EQ(QueueChatMessage(channel_, L"node", L"hi"), 1u);
    ASSERT_TRUE(peer_.Receive(kWaitMs).has_value());
    EXPECT_TRUE(window_.Failures().empty());
}

// The transport is held in the append of a first datagram while the window turns backed up and
// more datagrams queue; released, it reads them all in one go: one query each, one at the end.
void QueueWhileBackedUp(RecordingChatWindow& window, PeerSocket& peer, const std::string& pc,
                        const std::vector<const wchar_t*>& texts)
{
    window.HoldAppends();
    ASSERT_TRUE(peer.SendTo(Message(L"p", L"0"), pc, kChatPort));
    ASSERT_TRUE(window.WaitUntilHolding(kWaitMs));
    window.SetBackedUp(true);
    for (const wchar_t* text : texts)
        ASSERT_TRUE(peer.SendTo(Message(L"p", text), pc, kChatPort));
    window.ReleaseAppends();
    ASSERT_TRUE(window.WaitForBackedUpQueries(1 + texts.size() + 1, kWaitMs));
}

TEST_F(ChatTransportTest, WhileTheWindowIsBackedUpWholeDatagramsAreDroppedAndCountedOnce)
{
    StartThread();
    Connect();
    QueueWhileBackedUp(window_, peer_, pcAddress_, {L"1", L"2", L"3"});
    window_.SetBackedUp(false);
    ASSERT_TRUE(peer_.SendTo(Message(L"p", L"4"), pcAddress_, kChatPort));
    ASSERT_TRUE(window_.WaitForAppends(5, kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(window_.PeerTexts(), (std::vector<std::wstring> {L"p:\n", L"0\n", L"<dropped 3>", L"p:\n", L"4\n"}));
}

TEST_F(ChatTransportTest, DroppedDatagramsAreCountedWhenTheWindowCatchesUpWithoutMoreArriving)
{
    ChatTransportOptions options;
    options.connectedWaitMs = 100;
    StartThread(options);
    Connect();
    QueueWhileBackedUp(window_, peer_, pcAddress_, {L"1", L"2"});
    window_.SetBackedUp(false);
    ASSERT_TRUE(window_.WaitForAppends(3, kWaitMs));
    EXPECT_EQ(window_.PeerTexts(), (std::vector<std::wstring> {L"p:\n", L"0\n", L"<dropped 2>"}));
}

// Messages shown (text lines) and dropped (the counts said) among the appends so far.
std::pair<size_t, size_t> ShownAndDropped(const RecordingChatWindow& window)
{
    size_t shown = 0;
    size_t dropped = 0;
    const std::wstring mark = L"<dropped ";
    for (const std::wstring& text : window.PeerTexts()) {
        if (text.rfind(mark, 0) == 0)
            dropped += std::stoul(text.substr(mark.size()));
        else if (text != L"p:\n")
            ++shown;
    }
    return {shown, dropped};
}

TEST_F(ChatTransportTest, DatagramsTheSystemDroppedForAFullBufferAreCountedWithTheRest)
{
    {
        uint64_t count = 0;
        const SOCKET probe = socket(AF_INET, SOCK_DGRAM, 0);
        const bool counted = ReceiveDropCount(probe, &count);
        closesocket(probe);
        if (!counted)
            GTEST_SKIP() << "this system does not count a socket's dropped datagrams";
    }
    StartThread();
    Connect();
    // The transport is held in the first append while far more arrive than its socket's receive
    // buffer holds: the system drops the rest. Every one must end shown or counted.
    window_.HoldAppends();
    ASSERT_TRUE(peer_.SendTo(Message(L"p", L"0"), pcAddress_, kChatPort));
    ASSERT_TRUE(window_.WaitUntilHolding(kWaitMs));
    constexpr size_t kSent = 3000;
    for (size_t i = 1; i <= kSent; ++i)
        ASSERT_TRUE(peer_.SendTo(Message(L"p", std::to_wstring(i)), pcAddress_, kChatPort));
    window_.ReleaseAppends();
    rd_test::WaitUntil(
        [&] {
            auto [shown, dropped] = ShownAndDropped(window_);
            return shown + dropped >= kSent + 1;
        },
        kWaitMs, 20);
    auto [shown, dropped] = ShownAndDropped(window_);
    EXPECT_EQ(shown + dropped, kSent + 1) << shown << " shown, " << dropped << " said dropped";
    EXPECT_GT(dropped, 0u) << "the receive buffer held all " << kSent;
    EXPECT_EQ(window_.PeerTexts().back().rfind(L"<dropped ", 0), 0u) << "the gap is said after the lines before it";
}

TEST_F(ChatTransportTest, QuitWhileConnectedClosesBothSocketsWithinOneWait)
{
    ChatTransportOptions options;
    options.connectedWaitMs = 60000; // only the event can end this wait in time
    StartThread(options);
    Connect();
    QueueChatDatagram(channel_, Message(L"n", L"x"));
    auto sent = peer_.Receive(kWaitMs);
    ASSERT_TRUE(sent.has_value());

    SetEvent(channel_.quitEvent);
    ASSERT_EQ(WaitForSingleObject(thread_->Handle(), 5000), WAIT_OBJECT_0);
    DWORD exitCode = STILL_ACTIVE;
    ASSERT_TRUE(GetExitCodeThread(thread_->Handle(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
    UdpPeer receivingPort, sendingPort;
    EXPECT_TRUE(receivingPort.Bind(pcAddress_, kChatPort));
    EXPECT_TRUE(sendingPort.Bind(pcAddress_, sent->fromPort));
}

TEST_F(ChatTransportTest, AFailedStartClosesWhatItOpenedAndTheNextStartTriesAgain)
{
    UdpPeer blocker; // holds the chat port without address reuse, so every bind of it fails
    ASSERT_TRUE(blocker.Bind(pcAddress_, kChatPort));
    ChatTransportOptions options;
    options.bindAttempts = 4;
    options.bindRetryPauseMs = 20;
    StartThread(options);
    const int idle = SyncIdle();
    channel_.Start({.nodeAddress = "", .localAddress = pcAddress_, .peerAddress = peerAddress_});
    WaitUntilStartIsOver(kWaitMs);
    EXPECT_EQ(window_.ButtonStates(), (std::vector<bool> {false, false})) << "never enabled";
    // At most as many as when idle: a socket left open is one more (under the sanitizer on two
    // cores one of the process's other descriptors closed meanwhile, and the count read one less).
    EXPECT_LE(OpenDescriptors(), idle) << "the bound sending socket was left open";
    EXPECT_TRUE(ThreadRunning());

    blocker.Close();
    Connect();
    ASSERT_TRUE(peer_.SendTo(Message(L"ab", L"hi"), pcAddress_, kChatPort));
    EXPECT_TRUE(window_.WaitForAppends(2, kWaitMs));
}

TEST_F(ChatTransportTest, AnAddressThatCannotBeBoundIsRetriedAboutNineSecondsThenIdle)
{
    UdpPeer blocker;
    StartThread(); // 30 tries, 300 ms apart
    const auto begin = std::chrono::steady_clock::now();
    channel_.Start({.nodeAddress = "", .localAddress = UnbindableAddress(blocker), .peerAddress = peerAddress_});
    WaitUntilStartIsOver(20000);
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(elapsed, std::chrono::milliseconds(29 * 300)) << "fewer than 30 tries";
    EXPECT_EQ(window_.ButtonStates(), std::vector<bool> {false});
    blocker.Close();
    Connect();
}

TEST_F(ChatTransportTest, QuitEndsTheThreadDuringTheBindRetries)
{
    UdpPeer blocker;
    StartThread();
    channel_.Start({.nodeAddress = "", .localAddress = UnbindableAddress(blocker), .peerAddress = peerAddress_});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetEvent(channel_.quitEvent);
    EXPECT_EQ(WaitForSingleObject(thread_->Handle(), 2000), WAIT_OBJECT_0);
}

TEST_F(ChatTransportTest, AfterAFailedFetchTheOpenPairStillSendsAndTheNextStartReplacesIt)
{
    static std::atomic<int> fetches {0};
    fetches = 0;
    ChatTransportOptions options;
    options.fetchNetworkEvents = [](SOCKET s, HANDLE event, WSANETWORKEVENTS* events) {
        return fetches++ == 0 ? SOCKET_ERROR : WSAEnumNetworkEvents(s, event, events);
    };
    StartThread(options);
    Connect();
    const int connected = OpenDescriptors();
    ASSERT_TRUE(peer_.SendTo(Message(L"ab", L"lost"), pcAddress_, kChatPort)); // its fetch fails: Idle
    for (int i = 0; i < 100 && fetches == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(fetches, 1);

    QueueChatDatagram(channel_, Message(L"n", L"idle send"));
    auto got = peer_.Receive(kWaitMs);
    ASSERT_TRUE(got.has_value()) << "the sending socket left open still sends while idle";
    EXPECT_EQ(got->bytes, Message(L"n", L"idle send"));

    Connect();
    EXPECT_EQ(OpenDescriptors(), connected) << "the old pair must be closed before the new one is bound";
    ASSERT_TRUE(peer_.SendTo(Message(L"ab", L"hi"), pcAddress_, kChatPort));
    ASSERT_TRUE(window_.WaitForAppends(2, kWaitMs));
    EXPECT_EQ(window_.PeerTexts().back(), L"hi\n");
}

// Two transports talk to each other: a text too long for one datagram is split by the sender and
// shown in order, piece by piece, by the receiver. In the Windows build the peer's address is in
// another namespace, where no transport of this program can be: the peer's socket receives the
// datagrams there, and the receiving side's decoding (ShowChatDatagram) shows them here.
TEST_F(ChatTransportTest, ALongTextArrivesSplitAndInOrderAtAPeerDecodingByTheFormat)
{
    ChatChannel farChannel;
    RecordingChatWindow farWindow;
    std::unique_ptr<ChatTransportThread> farTransport;
    if (!rd_test::kOnWindows) {
        peer_.Close();
        farTransport = std::make_unique<ChatTransportThread>(farChannel, farWindow);
        ASSERT_TRUE(farTransport->Start());
        farChannel.Start({.nodeAddress = "", .localAddress = peerAddress_, .peerAddress = pcAddress_});
        ASSERT_TRUE(farWindow.WaitForButtonStates(1, kWaitMs));
    }
    StartThread();
    Connect();

    std::wstring text;
    for (int i = 0; i < 3000; ++i)
        text.push_back(static_cast<wchar_t>(L'a' + i % 26));
    const size_t datagrams = QueueChatMessage(channel_, L"node", text);
    ASSERT_EQ(datagrams, 6u); // 505 text units per datagram
    for (size_t i = 0; rd_test::kOnWindows && i < datagrams; ++i) {
        auto got = peer_.Receive(kWaitMs);
        ASSERT_TRUE(got.has_value()) << "datagram " << i;
        ASSERT_LE(got->bytes.size(), kChatReceiveBufferSize);
        ShowChatDatagram(farWindow, got->bytes.data(), got->bytes.size());
    }
    ASSERT_TRUE(farWindow.WaitForAppends(2 * datagrams, kWaitMs));
    std::wstring joined;
    auto shown = farWindow.PeerTexts();
    for (size_t i = 0; i < shown.size(); i += 2) {
        EXPECT_EQ(shown[i], L"node:\n");
        joined += shown[i + 1].substr(0, shown[i + 1].size() - 1);
    }
    EXPECT_EQ(joined, text);
    if (farTransport)
        farTransport->Stop();
}

} // namespace
