// Hostile datagrams on port 6154: what reaches the PC's receive sockets while one discovery call
// waits. `rdiag discover` runs as a child and is held still (SIGSTOP) after its request, while the
// test (playing every sender from loopback addresses) queues a row's datagrams; then it goes on
// and reads them all in one pass. As root everything runs in a namespace with only a loopback
// interface; without root on the host's loopback, under the ctest resource lock "port6154".
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/network_environment.h"
#include "platform/winsock.h"
#include "tests/discovery/arrival_stamps.h"
#include "tests/support/net_namespace.h"

namespace {

using Bytes = std::vector<unsigned char>;
using rd_test::ChildProcess;

constexpr const char* kOwnAddress = "127.0.0.5";
constexpr const char* kReplyGroup = "239.255.1.2";

rd_test::IsolatedLoopback* loopback = nullptr;
ArrivalStamps* stamps = nullptr;

class LoopbackEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(NetworkEnvironmentStart());
        loopback = new rd_test::IsolatedLoopback();
        stamps = new ArrivalStamps(); // for the rows whose order of arrival crosses two sockets
        ASSERT_TRUE(stamps->On()) << "the kernel did not begin stamping datagrams";
    }
    void TearDown() override
    {
        delete stamps;
        stamps = nullptr;
        delete loopback;
        loopback = nullptr;
        NetworkEnvironmentEnd();
    }
};
[[maybe_unused]] const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

// A well-formed 159-byte reply for the responder at addressText ("a.b.c.d/prefix") with label.
Bytes Reply(const std::string& addressText, const std::string& label)
{
    Bytes reply(159, 0);
    reply[3] = 159;
    std::memcpy(&reply[4], "VAS6154A", 8);
    std::memcpy(&reply[12], "100", 3);
    std::memcpy(&reply[16], addressText.data(), std::min<size_t>(addressText.size(), 23));
    std::memcpy(&reply[40], label.data(), std::min<size_t>(label.size(), 99));
    return reply;
}

struct Datagram
{
    std::string from; // the sender's loopback address
    std::string to; // the own address (unicast) or the reply group
    Bytes bytes;
};

sockaddr_in Endpoint(const std::string& address, unsigned short port)
{
    sockaddr_in out {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &out.sin_addr);
    return out;
}

bool Send(const Datagram& datagram)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in local = Endpoint(datagram.from, 0);
    sockaddr_in to = Endpoint(datagram.to, 6154);
    bool sent = bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0
        && sendto(s, reinterpret_cast<const char*>(datagram.bytes.data()), datagram.bytes.size(), 0,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to)
            == static_cast<ssize_t>(datagram.bytes.size());
    closesocket(s);
    return sent;
}

// Hears the PC's discovery request on the request group, as a responder on loopback does.
class RequestListener
{
public:
    RequestListener()
    {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        int off = 0;
        sockaddr_in group = Endpoint("239.255.1.1", 6154);
        ip_mreq membership {};
        membership.imr_multiaddr = group.sin_addr;
        inet_pton(AF_INET, kOwnAddress, &membership.imr_interface);
        ready_ = socket_ != INVALID_SOCKET && setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
            && bind(socket_, reinterpret_cast<const sockaddr*>(&group), sizeof group) == 0
            && setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) == 0
            && setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
    }
    ~RequestListener()
    {
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
    }
    bool Ready() const { return ready_; }
    // True when a 43-byte request arrived within timeoutMs.
    bool WaitForRequest(int timeoutMs)
    {
        pollfd p {socket_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return false;
        char buffer[64];
        return recv(socket_, buffer, sizeof buffer, 0) == 43;
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    bool ready_ = false;
};

struct HostileCase
{
    const char* name;
    std::vector<Datagram> datagrams; // queued in this order while the call is held
    std::vector<std::string> found; // rdiag's lines: label, tab, address, in the order found
};

void PrintTo(const HostileCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostileDiscoveryDatagrams : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileDiscoveryDatagrams, EveryDatagramIsJudgedOnItsOwn)
{
    const HostileCase& row = GetParam();
    rd_test::NetNamespaceEntry inside(loopback->Name());
    ASSERT_EQ(inside.Error(), "");
    RequestListener listener;
    ASSERT_TRUE(listener.Ready());

    ChildProcess rdiag;
    ASSERT_TRUE(
        rdiag.Start({rd_test::BinDir() + "/rdiag", "discover", std::string(kOwnAddress) + "/8"}, loopback->Name()));
    ASSERT_TRUE(listener.WaitForRequest(3000));
    ASSERT_EQ(kill(rdiag.Pid(), SIGSTOP), 0);
    for (const Datagram& datagram : row.datagrams)
        ASSERT_TRUE(Send(datagram)) << "from " << datagram.from;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(kill(rdiag.Pid(), SIGCONT), 0);

    rdiag.DrainLines(3500);
    EXPECT_EQ(rdiag.Lines(), row.found);
    int status = rdiag.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), row.found.empty() ? 1 : 0);
}

const Bytes kReplyA = Reply("127.0.0.20/8", "Bench A");
const Bytes kReplyB = Reply("127.0.0.21/8", "Bench B");

std::vector<Datagram> BurstOfDistinctInterfaces(int count)
{
    std::vector<Datagram> burst;
    for (int i = 0; i < count; ++i) {
        std::string address = "127.0.0." + std::to_string(40 + i);
        burst.push_back({address, kReplyGroup, Reply(address + "/8", "Bench " + std::to_string(i))});
    }
    return burst;
}

std::vector<std::string> LinesOfBurst(int count)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back("Bench " + std::to_string(i) + "\t127.0.0." + std::to_string(40 + i));
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, HostileDiscoveryDatagrams,
    ::testing::Values(
        HostileCase {.name = "two_interfaces_in_one_pass",
                     .datagrams = {{"127.0.0.20", kReplyGroup, kReplyA}, {"127.0.0.21", kReplyGroup, kReplyB}},
                     .found = {"Bench A\t127.0.0.20", "Bench B\t127.0.0.21"}},
        HostileCase {.name = "two_interfaces_by_unicast",
                     .datagrams = {{"127.0.0.21", kOwnAddress, kReplyB}, {"127.0.0.20", kOwnAddress, kReplyA}},
                     .found = {"Bench B\t127.0.0.21", "Bench A\t127.0.0.20"}},
        HostileCase {.name = "group_then_unicast_in_arrival_order",
                     .datagrams = {{"127.0.0.21", kReplyGroup, kReplyB}, {"127.0.0.20", kOwnAddress, kReplyA}},
                     .found = {"Bench B\t127.0.0.21", "Bench A\t127.0.0.20"}},
        HostileCase {.name = "junk_before_a_reply",
                     .datagrams
                     = {{"127.0.0.30", kReplyGroup, Bytes {'j', 'u', 'n', 'k'}}, {"127.0.0.20", kReplyGroup, kReplyA}},
                     .found = {"Bench A\t127.0.0.20"}},
        HostileCase {.name = "datagram_of_9000_bytes_before_a_reply",
                     .datagrams
                     = {{"127.0.0.30", kReplyGroup, Bytes(9000, 0x41)}, {"127.0.0.20", kReplyGroup, kReplyA}},
                     .found = {"Bench A\t127.0.0.20"}},
        HostileCase {.name = "reply_cut_short_before_a_reply",
                     .datagrams = {{"127.0.0.30", kReplyGroup, Bytes(kReplyA.begin(), kReplyA.end() - 1)},
                                   {"127.0.0.20", kReplyGroup, kReplyA}},
                     .found = {"Bench A\t127.0.0.20"}},
        HostileCase {.name = "own_traffic_before_a_reply",
                     .datagrams = {{kOwnAddress, kReplyGroup, kReplyB}, {"127.0.0.20", kReplyGroup, kReplyA}},
                     .found = {"Bench A\t127.0.0.20"}},
        // The service delivers replies it held back to back: every one is accepted.
        HostileCase {
            .name = "burst_of_six_interfaces", .datagrams = BurstOfDistinctInterfaces(6), .found = LinesOfBurst(6)},
        // One interface that answered six requests is one interface.
        HostileCase {.name = "burst_of_one_interface",
                     .datagrams = std::vector<Datagram>(6, {"127.0.0.20", kReplyGroup, kReplyA}),
                     .found = {"Bench A\t127.0.0.20"}},
        // The address text becomes the chat peer: only a unicast IPv4 address is taken.
        HostileCase {.name = "shell_text_as_address",
                     .datagrams = {{"127.0.0.30", kReplyGroup, Reply("evil;rm -rf/8", "Evil")},
                                   {"127.0.0.20", kReplyGroup, kReplyA}},
                     .found = {"Bench A\t127.0.0.20"}},
        HostileCase {.name = "broadcast_as_address",
                     .datagrams = {{"127.0.0.30", kReplyGroup, Reply("255.255.255.255/32", "Evil")}},
                     .found = {}},
        HostileCase {.name = "group_as_address",
                     .datagrams = {{"127.0.0.30", kReplyGroup, Reply("239.255.1.2/32", "Evil")}},
                     .found = {}},
        HostileCase {.name = "own_address_as_address",
                     .datagrams = {{"127.0.0.30", kReplyGroup, Reply("127.0.0.5/8", "Evil")}},
                     .found = {}},
        HostileCase {.name = "junk_alone", .datagrams = {{"127.0.0.30", kReplyGroup, Bytes(159, 0)}}, .found = {}},
        // The chat would leave the network by the default route: an address outside it is no peer.
        HostileCase {.name = "address_outside_the_network",
                     .datagrams
                     = {{"127.0.0.30", kReplyGroup, Reply("8.8.8.8/24", "Evil")}, {"127.0.0.20", kReplyGroup, kReplyA}},
                     .found = {"Bench A\t127.0.0.20"}}),
    [](const ::testing::TestParamInfo<HostileCase>& row) { return std::string(row.param.name); });

TEST(DiscoveryBeyondOneWait, AReplyToTheSixtyFifthOwnAddressAloneIsHeard)
{
    // One wait watches 64 receive sockets; the 65th is read when that wait times out.
    rd_test::NetNamespaceEntry inside(loopback->Name());
    ASSERT_EQ(inside.Error(), "");
    RequestListener listener;
    ASSERT_TRUE(listener.Ready());
    std::vector<std::string> argv = {rd_test::BinDir() + "/rdiag", "discover"};
    for (int i = 1; i <= 65; ++i)
        argv.push_back("127.0.1." + std::to_string(i) + "/8");
    ChildProcess rdiag;
    ASSERT_TRUE(rdiag.Start(argv, loopback->Name()));
    for (int i = 1; i <= 65; ++i)
        ASSERT_TRUE(listener.WaitForRequest(3000)) << "request " << i;
    ASSERT_TRUE(Send({"127.0.0.20", "127.0.1.65", kReplyA}));
    rdiag.DrainLines(4500);
    EXPECT_EQ(rdiag.Lines(), std::vector<std::string> {"Bench A\t127.0.0.20"});
    EXPECT_EQ(rdiag.Stop(), 0);
}

} // namespace
