#include "sim/zt/connection_fault.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool AbortConnection(int localPort, int remotePort, const std::string& rawBytes)
{
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local {}, peer {};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        if (ntohs(local.sin_port) != localPort || ntohs(peer.sin_port) != remotePort)
            continue;
        if (!rawBytes.empty())
            (void)send(fd, rawBytes.data(), rawBytes.size(), MSG_NOSIGNAL);
        linger reset {1, 0}; // the server's own close then sends a reset
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        shutdown(fd, SHUT_RDWR);
        return true;
    }
    return false;
}
