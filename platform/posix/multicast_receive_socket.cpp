#include "platform/multicast_receive_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/posix/kernel_object.h"

namespace {

// Keeps errno across clean-up calls so that WSAGetLastError() reports the step that failed.
class ErrnoKeeper
{
public:
    ErrnoKeeper()
        : saved_(errno)
    {
    }
    ~ErrnoKeeper() { errno = saved_; }

private:
    int saved_;
};

SOCKET OpenBoundSocket(in_addr bindAddress, uint16_t port)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    int on = 1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = bindAddress;
    local.sin_port = htons(port);
    u_long nonBlocking = 1;
    // Arrival stamps let the two sockets of one address be read in the order datagrams came.
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0
        || bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        ErrnoKeeper keep;
        close(s);
        return INVALID_SOCKET;
    }
    return s;
}

bool Readable(SOCKET s)
{
    pollfd p {s, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// When the datagram at the head of s's queue arrived (the kernel stamps each one, SO_TIMESTAMPNS).
// False when nothing is queued. Anything else queued (a pending socket error) counts as the
// earliest, so that it is reported at once.
bool HeadArrival(SOCKET s, timespec& when)
{
    char byte;
    iovec part {&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    when = timespec {};
    if (recvmsg(s, &message, MSG_PEEK | MSG_DONTWAIT) < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
            std::memcpy(&when, CMSG_DATA(c), sizeof when);
    return true;
}

bool Earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// The kernel stamps datagrams on arrival only while some socket asks for stamps, and the first such
// socket on the machine switches that on from deferred work. Until it has run, a datagram is stamped
// when it is first read, so the two queues of an address would come in the order they were peeked,
// not the order they arrived. Called with the two stamping sockets open (they keep the stamps on
// once they are): waits, bounded (about 200 ms), until a datagram over loopback is stamped before
// it is read. Without a usable loopback there is nothing to wait for. Leaves errno as it was.
void WaitForArrivalStamps()
{
    ErrnoKeeper keep;
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe == INVALID_SOCKET)
        return;
    int on = 1;
    sockaddr_in self {};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t selfLength = sizeof self;
    if (setsockopt(probe, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0
        || bind(probe, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0
        || getsockname(probe, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0) {
        close(probe);
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (sendto(probe, "", 0, 0, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0)
            break;
        timespec beforeRead {};
        clock_gettime(CLOCK_REALTIME, &beforeRead);
        timespec stamp {};
        if (HeadArrival(probe, stamp)) {
            char byte;
            recv(probe, &byte, sizeof byte, MSG_DONTWAIT);
            if (stamp.tv_sec != 0 && Earlier(stamp, beforeRead))
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(probe);
}

int RecvOne(SOCKET s, char* buffer, int length, sockaddr_in* from)
{
    sockaddr_in sender {};
    socklen_t senderLength = sizeof sender;
    // MSG_TRUNC reports the datagram's real length, so a datagram that does not fit can be told
    // apart from one that fills the buffer exactly.
    ssize_t n = recvfrom(s, buffer, static_cast<size_t>(length), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                         &senderLength);
    if (n < 0)
        return SOCKET_ERROR;
    if (n > length) {
        errno = EMSGSIZE;
        return SOCKET_ERROR;
    }
    if (from != nullptr)
        *from = sender;
    return static_cast<int>(n);
}

} // namespace

int MulticastReceiveSocket::Open(in_addr address, in_addr group, uint16_t port)
{
    Close();
    SOCKET addressSocket = OpenBoundSocket(address, port);
    if (addressSocket == INVALID_SOCKET)
        return SOCKET_ERROR;
    SOCKET groupSocket = OpenBoundSocket(group, port);
    if (groupSocket == INVALID_SOCKET) {
        ErrnoKeeper keep;
        close(addressSocket);
        return SOCKET_ERROR;
    }
    int off = 0;
    ip_mreq membership {};
    membership.imr_multiaddr = group;
    membership.imr_interface = address;
    if (setsockopt(groupSocket, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0
        || setsockopt(groupSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        ErrnoKeeper keep;
        close(groupSocket);
        close(addressSocket);
        return SOCKET_ERROR;
    }
    addressSocket_ = addressSocket;
    groupSocket_ = groupSocket;
    WaitForArrivalStamps();
    return 0;
}

int MulticastReceiveSocket::RecvFrom(char* buffer, int length, sockaddr_in* from)
{
    if (!IsOpen() || buffer == nullptr || length < 0) {
        errno = !IsOpen() ? ENOTSOCK : EINVAL;
        return SOCKET_ERROR;
    }
    // Of the two queues, the one whose head arrived first is read, so that the datagrams of one
    // address come in their order of arrival whichever way they were addressed. Linux switches its
    // arrival stamps on a moment after the first socket asks (deferred work); a datagram that
    // came before that is stamped when first looked at, so that for those few the address socket,
    // looked at first, comes first.
    timespec atAddress {};
    timespec atGroup {};
    const bool address = HeadArrival(addressSocket_, atAddress);
    const bool group = HeadArrival(groupSocket_, atGroup);
    if (!address && !group) {
        errno = EWOULDBLOCK;
        return SOCKET_ERROR;
    }
    const bool groupFirst = group && (!address || Earlier(atGroup, atAddress));
    return RecvOne(groupFirst ? groupSocket_ : addressSocket_, buffer, length, from);
}

bool MulticastReceiveSocket::HasData() const
{
    return IsOpen() && (Readable(addressSocket_) || Readable(groupSocket_));
}

int MulticastReceiveSocket::Close()
{
    int result = 0;
    // Closing the group socket drops its membership.
    for (SOCKET* s : {&groupSocket_, &addressSocket_}) {
        if (*s != INVALID_SOCKET && close(*s) != 0)
            result = SOCKET_ERROR;
        *s = INVALID_SOCKET;
    }
    return result;
}

int WaitReadable(MulticastReceiveSocket* const* sockets, size_t count, DWORD milliseconds, bool* ready,
                 HANDLE stopEvent)
{
    platform_detail::EventObject* stop = nullptr;
    if (stopEvent != nullptr) {
        platform_detail::KernelObject* object = platform_detail::FromHandle(stopEvent);
        if (object == nullptr || object->Kind() == platform_detail::ObjectKind::kMutex) {
            errno = EINVAL;
            return SOCKET_ERROR;
        }
        stop = static_cast<platform_detail::EventObject*>(object);
    }
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && sockets == nullptr)) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    // The sockets' pairs first, then the stop event's descriptor.
    pollfd fds[2 * MAXIMUM_WAIT_OBJECTS + 1];
    for (size_t i = 0; i < count; ++i) {
        if (sockets[i] == nullptr || !sockets[i]->IsOpen()) {
            errno = ENOTSOCK;
            return SOCKET_ERROR;
        }
        fds[2 * i] = pollfd {sockets[i]->AddressSocket(), POLLIN, 0};
        fds[2 * i + 1] = pollfd {sockets[i]->GroupSocket(), POLLIN, 0};
    }
    nfds_t polled = static_cast<nfds_t>(2 * count);
    if (stop != nullptr)
        fds[polled++] = pollfd {stop->Fd(), POLLIN, 0};
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    int rc;
    for (;;) {
        if (stop != nullptr && stop->IsSignalled()) {
            stop->Acquire();
            return kWaitStopped;
        }
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        rc = poll(fds, polled, timeout);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0 || stop == nullptr || !stop->IsSignalled())
            break;
    }
    if (rc < 0)
        return SOCKET_ERROR;
    int readable = 0;
    for (size_t i = 0; i < count; ++i) {
        bool has = ((fds[2 * i].revents | fds[2 * i + 1].revents) & (POLLIN | POLLERR)) != 0;
        if ((fds[2 * i].revents | fds[2 * i + 1].revents) & POLLNVAL) {
            errno = ENOTSOCK;
            return SOCKET_ERROR;
        }
        if (ready != nullptr)
            ready[i] = has;
        readable += has ? 1 : 0;
    }
    return readable;
}
