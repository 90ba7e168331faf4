#pragma once
// The chat tests' peer side in the Windows build, under Wine (included by udp_test_peer.h). Wine binds a datagram
// socket given a unicast address to the wildcard address (on the address's interface), so a peer socket beside the
// transport in the same namespace would collide with it on port 12345, and on loopback what it sends would leave from
// 127.0.0.1. Here the PC is this program in its own namespace (10.147.17.5 on zt0, see tests/support/net_namespace.h)
// and the peer's sockets belong to udp-peer, a Linux process in the remote namespace (10.147.17.20, and 10.147.17.21
// for a stranger), driven over one TCP connection across the veth pair.
//
// Thread: one test thread uses the side and its sockets.

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winsock.h"
#include "tests/support/net_namespace.h"

namespace chat_test {

class PeerSide
{
public:
    PeerSide() = default;
    PeerSide(const PeerSide&) = delete;
    PeerSide& operator=(const PeerSide&) = delete;
    ~PeerSide() { Stop(); }

    // Empty when the peer side can be made here, else why not (for GTEST_SKIP).
    static std::string SkipReason() { return rd_test::NamespaceUnavailableReason(); }

    // Makes the remote namespace, starts udp-peer there and connects to it. The networking
    // environment must have been started.
    bool Start(std::string* error)
    {
        if (!net_.Create(error))
            return false;
        if (!net_.Ip(net_.Remote(), {"addr", "add", StrangerAddress() + "/24", "dev", "eth0"}, error))
            return false;
        rd_test::ChildProcess& helper
            = net_.Start(net_.Remote(), {rd_test::BinDir() + "/udp-peer", "--control", PeerAddress()});
        std::string line;
        if (helper.Pid() <= 0 || !helper.WaitForLine("control ", 5000, &line)) {
            *error = "udp-peer did not start in " + net_.Remote();
            return false;
        }
        control_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(std::stoi(line.substr(8))));
        inet_pton(AF_INET, PeerAddress().c_str(), &to.sin_addr);
        if (control_ == INVALID_SOCKET || connect(control_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            *error = "cannot reach udp-peer: Winsock error " + std::to_string(WSAGetLastError());
            return false;
        }
        return true;
    }
    void Stop()
    {
        if (control_ != INVALID_SOCKET)
            closesocket(control_); // udp-peer ends when its connection does
        control_ = INVALID_SOCKET;
        pending_.clear();
    }

    std::string PcAddress() const { return rd_test::NetNamespacePair::kPcAddress; }
    std::string PeerAddress() const { return rd_test::NetNamespacePair::kRemoteAddress; }
    std::string StrangerAddress() const { return "10.147.17.21"; }

    // One command, its one-line answer ("" when udp-peer did not answer within timeoutMs).
    std::string Ask(const std::string& command, int timeoutMs = 5000)
    {
        const std::string line = command + "\n";
        if (control_ == INVALID_SOCKET
            || send(control_, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size()))
            return {};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t newline = pending_.find('\n');
            if (newline != std::string::npos) {
                std::string answer = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return answer;
            }
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                      .count();
            if (left <= 0)
                return {};
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(control_, &readable);
            timeval limit {static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
            if (select(0, &readable, nullptr, nullptr, &limit) != 1)
                return {};
            char buffer[65536];
            const int n = recv(control_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

    std::string NewSocketId() { return "s" + std::to_string(++sockets_); }

private:
    rd_test::NetNamespacePair net_;
    SOCKET control_ = INVALID_SOCKET;
    std::string pending_;
    int sockets_ = 0;
};

// A UDP socket of udp-peer, with UdpPeer's interface.
class PeerSocket
{
public:
    explicit PeerSocket(PeerSide& side)
        : side_(side)
        , id_(side.NewSocketId())
    {
    }
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;
    ~PeerSocket() { Close(); }

    bool Bind(const std::string& address, unsigned short port, bool reuse = false)
    {
        bound_ = side_.Ask("bind " + id_ + " " + address + " " + std::to_string(port) + (reuse ? " 1" : " 0")) == "ok";
        return bound_;
    }
    void Close()
    {
        if (bound_)
            side_.Ask("close " + id_);
        bound_ = false;
    }
    bool SendTo(const std::vector<unsigned char>& bytes, const std::string& address, unsigned short port)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char byte : bytes) {
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 15];
        }
        return side_.Ask("send " + id_ + " " + address + " " + std::to_string(port) + " " + (hex.empty() ? "-" : hex))
            == "ok";
    }
    std::optional<Received> Receive(int timeoutMs)
    {
        std::istringstream answer(side_.Ask("recv " + id_ + " " + std::to_string(timeoutMs), timeoutMs + 5000));
        std::string word, hex;
        Received out;
        answer >> word >> hex >> out.from >> out.fromPort;
        if (word != "got" || !answer)
            return std::nullopt;
        for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
            out.bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }

private:
    PeerSide& side_;
    std::string id_;
    bool bound_ = false;
};

} // namespace chat_test
