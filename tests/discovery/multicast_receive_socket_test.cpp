// The platform's multicast receive socket: one object hears datagrams to its address and to its
// group, readiness shows in WaitReadable, errors come back the Winsock way. On Linux on loopback:
// in a private loopback namespace when root, else on the host's loopback with a port of its own.
// Under Wine on loopback a socket given an address is bound to the wildcard address and sends from
// 127.0.0.1, so there the own addresses are on two veth interfaces of the test program's own
// namespace (zt0, zt1) and the senders are Linux sockets on the far ends (udp-peer); needs root.
#include "platform/multicast_receive_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "platform/network_environment.h"
#include "platform/synch.h"
#include "tests/support/net_namespace.h"
#include "tests/support/test_platform.h"
#ifdef _WIN32
#include "tests/support/windows/udp_peer_client.h"
#else
#include "tests/discovery/arrival_stamps.h"
#endif

namespace {

constexpr uint16_t kPort = 46154;

in_addr Addr(const std::string& text)
{
    in_addr a {};
    inet_pton(AF_INET, text.c_str(), &a);
    return a;
}

// Where the sockets live: two own addresses, each with a sender that reaches it (not the PC).
struct Places
{
    std::string ownA;
    std::string ownB;
    std::string senderA; // reaches ownA, and the groups joined on ownA's interface
    std::string senderB; // reaches ownB, and the groups joined on ownB's interface
};

#ifdef _WIN32
const Places kPlaces {
    .ownA = "10.147.17.5", .ownB = "10.147.18.5", .senderA = "10.147.17.20", .senderB = "10.147.18.20"};

// Both veth pairs and a udp-peer socket on the far end of each, for the whole suite.
class Senders
{
public:
    std::string Start()
    {
        std::string error;
        const std::string second
            = net_.Create(&error) ? net_.AddRemote("zt1", kPlaces.ownB + "/24", kPlaces.senderB + "/24", &error) : "";
        if (second.empty() || !a_.Start(net_, net_.Remote(), kPlaces.senderA, &error)
            || !b_.Start(net_, second, kPlaces.senderB, &error) || !socketA_.Bind(kPlaces.senderA, 0)
            || !socketB_.Bind(kPlaces.senderB, 0))
            return error.empty() ? std::string("udp-peer did not bind its sockets") : error;
        return {};
    }
    bool Send(const std::string& from, const std::string& to, const std::string& text)
    {
        return (from == kPlaces.senderA ? socketA_ : socketB_).SendTo(text, to, kPort);
    }

private:
    rd_test::NetNamespacePair net_;
    rd_test::UdpPeerClient a_;
    rd_test::UdpPeerClient b_;
    rd_test::RemoteUdpSocket socketA_ {a_};
    rd_test::RemoteUdpSocket socketB_ {b_};
};
#else
const Places kPlaces {.ownA = "127.0.0.5", .ownB = "127.0.0.6", .senderA = "127.0.0.9", .senderB = "127.0.0.9"};

// A socket of this process bound to the sender's address for each datagram; the kernel's arrival
// stamps held on meanwhile (the two Linux sockets of an address are read in their order).
class Senders
{
public:
    std::string Start()
    {
        if (!stamps_.On())
            return "the kernel did not begin stamping datagrams";
        return {};
    }
    bool Send(const std::string& from, const std::string& to, const std::string& text)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr = Addr(from);
        sockaddr_in dest {};
        dest.sin_family = AF_INET;
        dest.sin_port = htons(kPort);
        dest.sin_addr = Addr(to);
        const bool sent = bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0
            && sendto(s, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&dest), sizeof dest)
                == static_cast<ssize_t>(text.size());
        closesocket(s);
        return sent;
    }

private:
    ArrivalStamps stamps_;
};
#endif

class MulticastReceiveSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!skip_.empty())
            GTEST_SKIP() << skip_;
        ASSERT_EQ(inside_.Error(), "");
        ASSERT_EQ(failure_, "");
    }

    void SendFromA(const std::string& to, const std::string& text)
    {
        EXPECT_TRUE(senders_->Send(kPlaces.senderA, to, text)) << "to " << to;
    }

    static std::unique_ptr<rd_test::IsolatedLoopback> loopback_;
    static std::unique_ptr<Senders> senders_;
    static std::string skip_;
    static std::string failure_;
    static void SetUpTestSuite()
    {
        if (rd_test::kOnWindows)
            skip_ = rd_test::NamespaceUnavailableReason();
        if (!skip_.empty())
            return;
        NetworkEnvironmentStart();
        loopback_ = std::make_unique<rd_test::IsolatedLoopback>();
        rd_test::NetNamespaceEntry inside(loopback_->Name());
        senders_ = std::make_unique<Senders>();
        failure_ = senders_->Start();
    }
    static void TearDownTestSuite()
    {
        senders_.reset();
        loopback_.reset();
        if (skip_.empty())
            NetworkEnvironmentEnd();
    }
    rd_test::NetNamespaceEntry inside_ {loopback_ ? loopback_->Name() : std::string()};
};
std::unique_ptr<rd_test::IsolatedLoopback> MulticastReceiveSocketTest::loopback_;
std::unique_ptr<Senders> MulticastReceiveSocketTest::senders_;
std::string MulticastReceiveSocketTest::skip_;
std::string MulticastReceiveSocketTest::failure_;

TEST_F(MulticastReceiveSocketTest, HearsUnicastAndGroupThroughOneObject)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr(kPlaces.ownA), Addr("239.255.1.77"), kPort), 0) << WSAGetLastError();
    MulticastReceiveSocket* list[] = {&r};
    bool ready[1] = {true};
    EXPECT_EQ(WaitReadable(list, 1, 0, ready), 0);
    EXPECT_FALSE(ready[0]);

    SendFromA("239.255.1.77", "to the group");
    SendFromA(kPlaces.ownA, "to the address");
    ASSERT_EQ(WaitReadable(list, 1, 1000, ready), 1);
    EXPECT_TRUE(ready[0]);

    std::vector<std::string> got;
    char buffer[64];
    sockaddr_in from {};
    for (int i = 0; i < 2; ++i) {
        // Under Wine the second datagram may still be on its way across the veth.
        for (int wait = 0; wait < 100 && !r.HasData(); ++wait)
            WaitReadable(list, 1, 10, nullptr);
        int n = r.RecvFrom(buffer, sizeof buffer, &from);
        ASSERT_GT(n, 0) << WSAGetLastError();
        got.emplace_back(buffer, static_cast<size_t>(n));
        EXPECT_EQ(from.sin_addr.s_addr, Addr(kPlaces.senderA).s_addr);
    }
    // In the order of arrival, though the two came through different sockets (on Linux).
    EXPECT_EQ(got, (std::vector<std::string> {"to the group", "to the address"}));
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, &from), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_FALSE(r.HasData());
}

TEST_F(MulticastReceiveSocketTest, UnicastAndGroupDatagramsComeInTheirOrderOfArrival)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr(kPlaces.ownA), Addr("239.255.1.77"), kPort), 0) << WSAGetLastError();
    const std::vector<std::pair<std::string, std::string>> sent = {
        {kPlaces.ownA, "1"}, {"239.255.1.77", "2"}, {"239.255.1.77", "3"}, {kPlaces.ownA, "4"}, {"239.255.1.77", "5"}};
    for (const auto& [to, text] : sent)
        SendFromA(to, text);
    MulticastReceiveSocket* list[] = {&r};
    std::string got;
    char buffer[64];
    for (int i = 0; i < 5; ++i) {
        for (int wait = 0; wait < 100 && !r.HasData(); ++wait) // on its way across the veth under Wine
            WaitReadable(list, 1, 10, nullptr);
        int n = r.RecvFrom(buffer, sizeof buffer, nullptr);
        ASSERT_GT(n, 0) << WSAGetLastError();
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "12345");
}

// Another object's group is not heard. Under Wine the two objects are on two interfaces, each
// group sent on both: Wine binds the socket to the wildcard address on its interface, where the
// kernel hands it every group joined on that interface by any socket (on Windows only its own
// memberships count), so two objects on one interface would hear each other's groups there.
TEST_F(MulticastReceiveSocketTest, OtherGroupsAreNotHeard)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr(kPlaces.ownA), Addr("239.255.1.77"), kPort), 0);
    MulticastReceiveSocket other;
    ASSERT_EQ(other.Open(Addr(kPlaces.ownB), Addr("239.255.1.78"), kPort), 0);
    EXPECT_TRUE(senders_->Send(kPlaces.senderB, "239.255.1.78", "not for r"));
    if (kPlaces.senderA != kPlaces.senderB)
        SendFromA("239.255.1.78", "not for r either");
    MulticastReceiveSocket* list[] = {&r, &other};
    bool ready[2] = {};
    ASSERT_EQ(WaitReadable(list, 2, 1000, ready), 1);
    EXPECT_FALSE(ready[0]) << "IP_MULTICAST_ALL off: only the socket's own membership counts";
    EXPECT_TRUE(ready[1]);
    MulticastReceiveSocket* rOnly[] = {&r};
    EXPECT_EQ(WaitReadable(rOnly, 1, 300, nullptr), 0) << "r heard another object's group";
}

TEST_F(MulticastReceiveSocketTest, DatagramLongerThanTheBufferIsLostWithMessageSize)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr(kPlaces.ownA), Addr("239.255.1.77"), kPort), 0);
    SendFromA(kPlaces.ownA, std::string(100, 'x'));
    SendFromA(kPlaces.ownA, "next");
    MulticastReceiveSocket* list[] = {&r};
    ASSERT_EQ(WaitReadable(list, 1, 1000, nullptr), 1);
    char buffer[50];
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    ASSERT_EQ(WaitReadable(list, 1, 1000, nullptr), 1);
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, nullptr), 4) << "the long datagram is gone, the next one stays";
    char exact[4];
    SendFromA(kPlaces.ownA, "four");
    ASSERT_EQ(WaitReadable(list, 1, 1000, nullptr), 1);
    EXPECT_EQ(r.RecvFrom(exact, sizeof exact, nullptr), 4) << "a datagram that fills the buffer exactly is whole";
}

// The wait with a stop event (the discovery's quit): set, it ends the wait at once whatever is
// queued, and stays set; unset, the wait reports readiness and time-outs as without it, and the
// socket is left as it was (non-blocking: an empty read does not block). On Windows the sockets are
// given a read notification for the wait and detached again.
TEST_F(MulticastReceiveSocketTest, AStopEventEndsTheWaitAtOnceAndStaysSet)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr(kPlaces.ownA), Addr("239.255.1.77"), kPort), 0) << WSAGetLastError();
    MulticastReceiveSocket* list[] = {&r};
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool ready[1] = {};

    EXPECT_EQ(WaitReadable(list, 1, 100, ready, stop), 0) << "nothing queued, not stopped: a time-out";
    SendFromA(kPlaces.ownA, "queued");
    ASSERT_EQ(WaitReadable(list, 1, 1000, ready, stop), 1);
    EXPECT_TRUE(ready[0]);

    SetEvent(stop);
    EXPECT_EQ(WaitReadable(list, 1, 1000, ready, stop), kWaitStopped) << "stopped although a datagram is queued";
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0) << "the wait reset the stop event";
    char buffer[16];
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, nullptr), 6) << "the queued datagram is still there";
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << "the socket is still non-blocking";

    // Set while the wait is under way, without a time limit.
    ResetEvent(stop);
    std::thread setter([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SetEvent(stop);
    });
    EXPECT_EQ(WaitReadable(list, 1, INFINITE, ready, stop), kWaitStopped);
    setter.join();
    CloseHandle(stop);
}

TEST_F(MulticastReceiveSocketTest, FailuresReportWinsockErrorsAndLeaveNothingOpen)
{
    MulticastReceiveSocket r;
    // 192.0.2.1 (for documentation) is on no interface here. Windows and Linux refuse the bind
    // (WSAEADDRNOTAVAIL); Wine binds it (to the wildcard address), and the join of the group on it
    // fails instead, with WSAEINVAL (Linux's ENODEV).
    EXPECT_EQ(r.Open(Addr("192.0.2.1"), Addr("239.255.1.77"), kPort), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), rd_test::UnderWine() ? WSAEINVAL : WSAEADDRNOTAVAIL);
    EXPECT_FALSE(r.IsOpen());
    char buffer[8];
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

    MulticastReceiveSocket* none[] = {&r};
    EXPECT_EQ(WaitReadable(none, 1, 0, nullptr), SOCKET_ERROR) << "a closed socket cannot be waited on";
    EXPECT_EQ(WaitReadable(none, 65, 0, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// Whether this thread's network namespace holds a membership of 239.255.1.77 (listed by the
// kernel in host byte order as hex: 4D01FFEF). Under Wine the server that joins is in the same
// namespace as the program.
bool GroupJoined()
{
    std::ifstream igmp(rd_test::kOnWindows ? "Z:\\proc\\self\\net\\igmp" : "/proc/thread-self/net/igmp");
    std::string text((std::istreambuf_iterator<char>(igmp)), std::istreambuf_iterator<char>());
    return text.find("4D01FFEF") != std::string::npos;
}

TEST_F(MulticastReceiveSocketTest, CloseLeavesTheGroup)
{
    ASSERT_FALSE(GroupJoined());
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr(kPlaces.ownA), Addr("239.255.1.77"), kPort), 0);
    EXPECT_TRUE(GroupJoined());
    EXPECT_EQ(r.Close(), 0);
    EXPECT_FALSE(r.IsOpen());
    EXPECT_FALSE(GroupJoined());
    EXPECT_EQ(r.Close(), 0) << "closing twice is harmless";
}

} // namespace
