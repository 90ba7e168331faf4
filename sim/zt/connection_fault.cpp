#include "sim/zt/connection_fault.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

int FindConnection(int localPort, int remotePort)
{
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local {}, peer {};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort)
            return fd;
    }
    return -1;
}

} // namespace

bool PeerClosed(int localPort, int remotePort)
{
    int fd = FindConnection(localPort, remotePort);
    if (fd < 0)
        return true;
    pollfd state {fd, POLLRDHUP, 0};
    return poll(&state, 1, 0) == 1 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

namespace {

void Reset(int fd)
{
    linger reset {1, 0}; // the server's own close then sends a reset
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    shutdown(fd, SHUT_RDWR);
}

// Sends all of bytes, waiting up to 5 s at a time for room; false when the client is gone or stuck.
bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd room {fd, POLLOUT, 0};
        if (poll(&room, 1, 5000) != 1 || (room.revents & (POLLERR | POLLHUP)) != 0)
            return false;
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (n > 0)
            sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool StreamThenAbort(int localPort, int remotePort, const std::string& head, const std::function<std::string()>& next,
                     std::chrono::milliseconds interval, const std::function<bool()>& keepGoing)
{
    int fd = FindConnection(localPort, remotePort);
    if (fd < 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool open = SendAll(fd, head);
    bool complete = false;
    while (open && keepGoing() && std::chrono::steady_clock::now() < end) {
        if (interval.count() > 0) {
            pollfd closed {fd, POLLRDHUP, 0};
            if (poll(&closed, 1, static_cast<int>(interval.count())) == 1)
                break; // the client closed its side
        }
        std::string piece = next();
        if (piece.empty()) {
            complete = true;
            break;
        }
        open = SendAll(fd, piece);
    }
    // A whole answer ends with a close the client can read up to (a reset could discard what it
    // has not read yet); a cut-off one with a reset. The server's own answer then finds the
    // connection shut and is dropped.
    if (complete && open)
        shutdown(fd, SHUT_WR);
    else
        Reset(fd);
    return true;
}

bool AbortConnection(int localPort, int remotePort, const std::string& rawBytes)
{
    int fd = FindConnection(localPort, remotePort);
    if (fd < 0)
        return false;
    if (!rawBytes.empty())
        (void)send(fd, rawBytes.data(), rawBytes.size(), MSG_NOSIGNAL);
    Reset(fd);
    return true;
}
