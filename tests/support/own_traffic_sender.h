#pragma once
// The PC's own traffic on the discovery port: a thread that sends a short datagram from one of the
// PC's addresses to a destination (its own address or the reply group, port 6154) at a fixed
// interval, a bounded number of times, until it is destroyed. The socket is made in the thread's
// network namespace: construct it inside the PC's (NetNamespaceEntry) or where the test runs.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/winsock.h"

namespace rd_test {

class OwnTrafficSender
{
public:
    // Sends the first datagram at once, then one every interval, count in all. The socket is bound
    // before the constructor returns (Bound() tells whether it could be).
    OwnTrafficSender(const std::string& from, const std::string& to, std::chrono::milliseconds interval, int count,
                     uint16_t port = 6154)
    {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        bound_ = socket_ != INVALID_SOCKET
            && bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != SOCKET_ERROR;
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        inet_pton(AF_INET, to.c_str(), &target.sin_addr);
        thread_ = std::thread([this, target, interval, count] {
            const char text[] = "own traffic";
            for (int i = 0; i < count && bound_ && !stop_.load(); ++i) {
                if (sendto(socket_, text, sizeof text, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target)
                    > 0)
                    sent_.fetch_add(1);
                const auto next = std::chrono::steady_clock::now() + interval;
                while (!stop_.load() && std::chrono::steady_clock::now() < next)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~OwnTrafficSender()
    {
        stop_.store(true);
        thread_.join();
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
    }
    OwnTrafficSender(const OwnTrafficSender&) = delete;
    OwnTrafficSender& operator=(const OwnTrafficSender&) = delete;

    bool Bound() const { return bound_; }
    int Sent() const { return sent_.load(); }

private:
    SOCKET socket_ = INVALID_SOCKET;
    bool bound_ = false;
    std::atomic<bool> stop_ {false};
    std::atomic<int> sent_ {0};
    std::thread thread_;
};

} // namespace rd_test
