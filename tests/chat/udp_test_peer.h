#pragma once
// Test helpers for the chat: per-process loopback addresses, a plain UDP socket of this process,
// the peer's side (PeerSide, PeerSocket: on Linux this process's sockets on loopback; under Wine
// udp-peer's, see remote_udp_peer.h), and a count of this process's open descriptors (handles on
// Windows, where a socket is one). Written with the calls Winsock and BSD sockets share.

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "platform/winsock.h"
#include "tests/support/received_datagram.h"

namespace chat_test {

// 127.A.B.host, with A.B taken from the process ID so that parallel runs do not meet.
inline std::string LoopbackAddress(int host)
{
#ifdef _WIN32
    const int pid = static_cast<int>(GetCurrentProcessId());
#else
    const int pid = static_cast<int>(getpid());
#endif
    return "127." + std::to_string(60 + pid % 150) + "." + std::to_string((pid / 150) % 250) + "."
        + std::to_string(host);
}

inline sockaddr_in Endpoint(const std::string& address, unsigned short port)
{
    sockaddr_in out {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &out.sin_addr);
    return out;
}

inline int OpenDescriptors()
{
#ifdef _WIN32
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return static_cast<int>(handles);
#else
    // Files under /proc are left out: a sanitizer's runtime opens and closes them at any moment
    // (its background thread reads /proc/self/maps), and this listing holds one itself.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            char target[64] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("/proc/", 0) != 0)
                ++count;
        }
        closedir(dir);
    }
    return count;
#endif
}

using Received = rd_test::ReceivedDatagram;

// A UDP socket bound to address:port (port 0: any), without address reuse unless asked, so that
// a successful bind also shows that nobody else holds the port.
class UdpPeer
{
public:
    UdpPeer() = default;
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    ~UdpPeer() { Close(); }

    bool Bind(const std::string& address, unsigned short port, bool reuse = false)
    {
        Close();
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        int one = 1;
        if (reuse)
            setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
        sockaddr_in local = Endpoint(address, port);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            Close();
            return false;
        }
        return true;
    }
    void Close()
    {
        if (fd_ != INVALID_SOCKET)
            closesocket(fd_);
        fd_ = INVALID_SOCKET;
    }
    bool SendTo(const std::vector<unsigned char>& bytes, const std::string& address, unsigned short port)
    {
        sockaddr_in to = Endpoint(address, port);
        return sendto(fd_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                      reinterpret_cast<sockaddr*>(&to), sizeof to)
            == static_cast<int>(bytes.size());
    }
    std::optional<Received> Receive(int timeoutMs)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd_, &readable);
        timeval limit {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (select(static_cast<int>(fd_) + 1, &readable, nullptr, nullptr, &limit) != 1)
            return std::nullopt;
        Received out;
        out.bytes.resize(70000);
        sockaddr_in from {};
        socklen_t length = sizeof from;
        const int n = static_cast<int>(recvfrom(fd_, reinterpret_cast<char*>(out.bytes.data()),
                                                static_cast<int>(out.bytes.size()), 0,
                                                reinterpret_cast<sockaddr*>(&from), &length));
        if (n < 0)
            return std::nullopt;
        out.bytes.resize(static_cast<size_t>(n));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        out.from = text;
        out.fromPort = ntohs(from.sin_port);
        return out;
    }

private:
    SOCKET fd_ = INVALID_SOCKET;
};

#ifndef _WIN32
// The peer's side on Linux: sockets of this process on loopback addresses of its own, the PC at
// 127.A.B.1, the peer at 127.A.B.2, a stranger at 127.A.B.3.
class PeerSide
{
public:
    static std::string SkipReason() { return {}; }
    bool Start(std::string*) { return true; }
    void Stop() { }
    std::string PcAddress() const { return LoopbackAddress(1); }
    std::string PeerAddress() const { return LoopbackAddress(2); }
    std::string StrangerAddress() const { return LoopbackAddress(3); }
    std::string PeerCidr() const { return PeerAddress() + "/8"; }
    std::string PeerNetns() const { return {}; } // where a peer process runs: here
};

class PeerSocket : public UdpPeer
{
public:
    explicit PeerSocket(PeerSide&) { }
};
#endif

} // namespace chat_test

#ifdef _WIN32
#include "tests/chat/remote_udp_peer.h"
#endif
