#pragma once
// Test helpers for the chat on loopback: per-process loopback addresses, a plain UDP socket that
// plays the peer, and a count of this process's open descriptors. Test-only (POSIX directly).

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/winsock.h"

namespace chat_test {

// 127.A.B.host, with A.B taken from the process ID so that parallel runs do not meet.
inline std::string LoopbackAddress(int host)
{
    const int pid = static_cast<int>(getpid());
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
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

struct Received
{
    std::vector<unsigned char> bytes;
    std::string from;
    unsigned short fromPort = 0;
};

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
            setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in local = Endpoint(address, port);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            Close();
            return false;
        }
        return true;
    }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    bool SendTo(const std::vector<unsigned char>& bytes, const std::string& address, unsigned short port)
    {
        sockaddr_in to = Endpoint(address, port);
        return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to)
            == static_cast<ssize_t>(bytes.size());
    }
    std::optional<Received> Receive(int timeoutMs)
    {
        pollfd p {fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        Received out;
        out.bytes.resize(70000);
        sockaddr_in from {};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(fd_, out.bytes.data(), out.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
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
    int fd_ = -1;
};

} // namespace chat_test
