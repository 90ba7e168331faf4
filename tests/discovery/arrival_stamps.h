#pragma once
// Keeps the kernel stamping every datagram as it arrives, for as long as the object lives. Linux
// switches arrival stamps on for the whole system only some time after a first socket asks for
// them (deferred work); a datagram that arrives before that is stamped when it is first read. The
// receive socket reads its two queues in the order of those stamps, so a test of that order holds
// stamping on from before its sockets exist: this socket asks, then waits (bounded) until a
// datagram it sends itself comes back stamped before it was read. Test-only, Linux.

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

class ArrivalStamps
{
public:
    ArrivalStamps()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        sockaddr_in self {};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof self;
        if (socket_ < 0 || setsockopt(socket_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0
            || bind(socket_, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0
            || getsockname(socket_, reinterpret_cast<sockaddr*>(&self), &length) != 0)
            return;
        for (int attempt = 0; attempt < 200 && !on_; ++attempt) {
            char byte = 0;
            sendto(socket_, &byte, 1, 0, reinterpret_cast<sockaddr*>(&self), sizeof self);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            timespec before {};
            clock_gettime(CLOCK_REALTIME, &before);
            timespec stamp {};
            if (!Receive(stamp))
                continue;
            // Stamped on arrival: at least a millisecond before this read.
            const auto gap = (before.tv_sec - stamp.tv_sec) * 1000000000L + (before.tv_nsec - stamp.tv_nsec);
            on_ = gap > 1000000L;
        }
    }
    ~ArrivalStamps()
    {
        if (socket_ >= 0)
            close(socket_);
    }
    ArrivalStamps(const ArrivalStamps&) = delete;
    ArrivalStamps& operator=(const ArrivalStamps&) = delete;
    bool On() const { return on_; }

private:
    bool Receive(timespec& stamp)
    {
        char byte;
        iovec part {&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (recvmsg(socket_, &message, MSG_DONTWAIT) < 0)
            return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                return true;
            }
        return false;
    }

    int socket_ = -1;
    bool on_ = false;
};
