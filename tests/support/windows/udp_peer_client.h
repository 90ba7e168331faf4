#pragma once
// UDP sockets on the Linux side for a Windows test under Wine: udp-peer (tests/windows/host), a
// Linux process in one of the test's namespaces, holds them and is driven over one TCP connection.
// A test needs them where its own sockets cannot be: Wine binds a datagram socket given a unicast
// address to the wildcard address (on that address's interface), so a socket beside the program's
// in the same namespace collides with it, and on loopback what it sends leaves from 127.0.0.1.
//
// Thread: one test thread uses a client and its sockets.

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winsock.h"
#include "tests/support/net_namespace.h"
#include "tests/support/received_datagram.h"

namespace rd_test {

class UdpPeerClient
{
public:
    UdpPeerClient() = default;
    UdpPeerClient(const UdpPeerClient&) = delete;
    UdpPeerClient& operator=(const UdpPeerClient&) = delete;
    ~UdpPeerClient() { Stop(); }

    // Starts udp-peer inside netns (a namespace of net) with its control port on controlAddress,
    // an address of netns that this program reaches, and connects to it. The networking
    // environment must have been started. The process belongs to net, which stops it.
    bool Start(NetNamespacePair& net, const std::string& netns, const std::string& controlAddress, std::string* error)
    {
        Stop();
        ChildProcess& helper = net.Start(netns, {BinDir() + "/udp-peer", "--control", controlAddress});
        std::string line;
        if (helper.Pid() <= 0 || !helper.WaitForLine("control ", 5000, &line)) {
            *error = "udp-peer did not start in " + netns;
            return false;
        }
        control_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(std::stoi(line.substr(8))));
        inet_pton(AF_INET, controlAddress.c_str(), &to.sin_addr);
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
    SOCKET control_ = INVALID_SOCKET;
    std::string pending_;
    int sockets_ = 0;
};

// One UDP socket of udp-peer, with the interface of a test's own plain socket.
class RemoteUdpSocket
{
public:
    explicit RemoteUdpSocket(UdpPeerClient& client)
        : client_(client)
        , id_(client.NewSocketId())
    {
    }
    RemoteUdpSocket(const RemoteUdpSocket&) = delete;
    RemoteUdpSocket& operator=(const RemoteUdpSocket&) = delete;
    ~RemoteUdpSocket() { Close(); }

    // Bound to address:port (port 0: any), with SO_REUSEADDR only when asked.
    bool Bind(const std::string& address, unsigned short port, bool reuse = false)
    {
        bound_
            = client_.Ask("bind " + id_ + " " + address + " " + std::to_string(port) + (reuse ? " 1" : " 0")) == "ok";
        return bound_;
    }
    void Close()
    {
        if (bound_)
            client_.Ask("close " + id_);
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
        return client_.Ask("send " + id_ + " " + address + " " + std::to_string(port) + " " + (hex.empty() ? "-" : hex))
            == "ok";
    }
    bool SendTo(const std::string& text, const std::string& address, unsigned short port)
    {
        return SendTo(std::vector<unsigned char>(text.begin(), text.end()), address, port);
    }
    // The next datagram within timeoutMs.
    std::optional<ReceivedDatagram> Receive(int timeoutMs)
    {
        std::istringstream answer(client_.Ask("recv " + id_ + " " + std::to_string(timeoutMs), timeoutMs + 5000));
        std::string word, hex;
        ReceivedDatagram out;
        answer >> word >> hex >> out.from >> out.fromPort;
        if (word != "got" || !answer)
            return std::nullopt;
        for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
            out.bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }

private:
    UdpPeerClient& client_;
    std::string id_;
    bool bound_ = false;
};

} // namespace rd_test
