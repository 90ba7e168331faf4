// The platform's multicast receive socket on loopback: one object hears datagrams to its address
// and to its group, readiness shows in WaitReadable, errors come back the Winsock way. Runs in a
// private loopback namespace when root, else on the host's loopback with a port of its own.
#include "platform/multicast_receive_socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/discovery/arrival_stamps.h"
#include "tests/support/net_namespace.h"

namespace {

constexpr uint16_t kPort = 46154;

in_addr Addr(const char* text)
{
    in_addr a {};
    inet_pton(AF_INET, text, &a);
    return a;
}

class MulticastReceiveSocketTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(inside_.Error(), ""); }

    // Sends text from a socket bound to 127.0.0.9 to to:kPort.
    void SendFrom9(const char* to, const std::string& text)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr = Addr("127.0.0.9");
        ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        sockaddr_in dest {};
        dest.sin_family = AF_INET;
        dest.sin_port = htons(kPort);
        dest.sin_addr = Addr(to);
        EXPECT_EQ(sendto(s, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&dest), sizeof dest),
                  static_cast<ssize_t>(text.size()));
        closesocket(s);
    }

    static std::unique_ptr<rd_test::IsolatedLoopback> loopback_;
    static std::unique_ptr<ArrivalStamps> stamps_; // the order of arrival needs the kernel's stamps
    static void SetUpTestSuite()
    {
        loopback_ = std::make_unique<rd_test::IsolatedLoopback>();
        stamps_ = std::make_unique<ArrivalStamps>();
        ASSERT_TRUE(stamps_->On()) << "the kernel did not begin stamping datagrams";
    }
    static void TearDownTestSuite()
    {
        stamps_.reset();
        loopback_.reset();
    }
    rd_test::NetNamespaceEntry inside_ {loopback_->Name()};
};
std::unique_ptr<rd_test::IsolatedLoopback> MulticastReceiveSocketTest::loopback_;
std::unique_ptr<ArrivalStamps> MulticastReceiveSocketTest::stamps_;

TEST_F(MulticastReceiveSocketTest, HearsUnicastAndGroupThroughOneObject)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr("127.0.0.5"), Addr("239.255.1.77"), kPort), 0) << WSAGetLastError();
    MulticastReceiveSocket* list[] = {&r};
    bool ready[1] = {true};
    EXPECT_EQ(WaitReadable(list, 1, 0, ready), 0);
    EXPECT_FALSE(ready[0]);

    SendFrom9("239.255.1.77", "to the group");
    SendFrom9("127.0.0.5", "to the address");
    ASSERT_EQ(WaitReadable(list, 1, 1000, ready), 1);
    EXPECT_TRUE(ready[0]);

    std::vector<std::string> got;
    char buffer[64];
    sockaddr_in from {};
    for (int i = 0; i < 2; ++i) {
        int n = r.RecvFrom(buffer, sizeof buffer, &from);
        ASSERT_GT(n, 0) << WSAGetLastError();
        got.emplace_back(buffer, static_cast<size_t>(n));
        EXPECT_EQ(from.sin_addr.s_addr, Addr("127.0.0.9").s_addr);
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
    ASSERT_EQ(r.Open(Addr("127.0.0.5"), Addr("239.255.1.77"), kPort), 0) << WSAGetLastError();
    const std::vector<std::pair<const char*, std::string>> sent
        = {{"127.0.0.5", "1"}, {"239.255.1.77", "2"}, {"239.255.1.77", "3"}, {"127.0.0.5", "4"}, {"239.255.1.77", "5"}};
    for (const auto& [to, text] : sent)
        SendFrom9(to, text);
    std::string got;
    char buffer[64];
    for (int i = 0; i < 5; ++i) {
        int n = r.RecvFrom(buffer, sizeof buffer, nullptr);
        ASSERT_GT(n, 0) << WSAGetLastError();
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "12345");
}

TEST_F(MulticastReceiveSocketTest, OtherGroupsAreNotHeard)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr("127.0.0.5"), Addr("239.255.1.77"), kPort), 0);
    MulticastReceiveSocket other;
    ASSERT_EQ(other.Open(Addr("127.0.0.6"), Addr("239.255.1.78"), kPort), 0);
    SendFrom9("239.255.1.78", "not for r");
    MulticastReceiveSocket* list[] = {&r, &other};
    bool ready[2] = {};
    ASSERT_EQ(WaitReadable(list, 2, 1000, ready), 1);
    EXPECT_FALSE(ready[0]) << "IP_MULTICAST_ALL off: only the socket's own membership counts";
    EXPECT_TRUE(ready[1]);
}

TEST_F(MulticastReceiveSocketTest, DatagramLongerThanTheBufferIsLostWithMessageSize)
{
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr("127.0.0.5"), Addr("239.255.1.77"), kPort), 0);
    SendFrom9("127.0.0.5", std::string(100, 'x'));
    SendFrom9("127.0.0.5", "next");
    MulticastReceiveSocket* list[] = {&r};
    ASSERT_EQ(WaitReadable(list, 1, 1000, nullptr), 1);
    char buffer[50];
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(r.RecvFrom(buffer, sizeof buffer, nullptr), 4) << "the long datagram is gone, the next one stays";
    char exact[4];
    SendFrom9("127.0.0.5", "four");
    ASSERT_EQ(WaitReadable(list, 1, 1000, nullptr), 1);
    EXPECT_EQ(r.RecvFrom(exact, sizeof exact, nullptr), 4) << "a datagram that fills the buffer exactly is whole";
}

TEST_F(MulticastReceiveSocketTest, FailuresReportWinsockErrorsAndLeaveNothingOpen)
{
    MulticastReceiveSocket r;
    EXPECT_EQ(r.Open(Addr("192.0.2.1"), Addr("239.255.1.77"), kPort), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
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
// kernel in host byte order as hex: 4D01FFEF).
bool GroupJoined()
{
    std::ifstream igmp("/proc/thread-self/net/igmp");
    std::string text((std::istreambuf_iterator<char>(igmp)), std::istreambuf_iterator<char>());
    return text.find("4D01FFEF") != std::string::npos;
}

TEST_F(MulticastReceiveSocketTest, CloseLeavesTheGroup)
{
    ASSERT_FALSE(GroupJoined());
    MulticastReceiveSocket r;
    ASSERT_EQ(r.Open(Addr("127.0.0.5"), Addr("239.255.1.77"), kPort), 0);
    EXPECT_TRUE(GroupJoined());
    EXPECT_EQ(r.Close(), 0);
    EXPECT_FALSE(r.IsOpen());
    EXPECT_FALSE(GroupJoined());
    EXPECT_EQ(r.Close(), 0) << "closing twice is harmless";
}

} // namespace
