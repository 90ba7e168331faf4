#include "sim/zt/connection_fault.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

bool AbortConnection(int localPort, int remotePort, const std::string& rawBytes)
{
    int fd = FindConnection(localPort, remotePort);
    if (fd < 0)
        return false;
    if (!rawBytes.empty())
        (void)send(fd, rawBytes.data(), rawBytes.size(), MSG_NOSIGNAL);
    linger reset {1, 0}; // the server's own close then sends a reset
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    shutdown(fd, SHUT_RDWR);
    return true;
}
