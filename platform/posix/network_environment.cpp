#include "platform/network_environment.h"

#include <csignal>

#include "platform/winsock.h"

bool NetworkEnvironmentStart()
{
    // A datagram to a closed peer or a reset HTTP connection must surface as an error code, never
    // as the SIGPIPE that ends a POSIX process.
    std::signal(SIGPIPE, SIG_IGN);
    WSADATA data {};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void NetworkEnvironmentEnd()
{
    WSACleanup();
}
