/*
 * Starts and ends the process's use of Winsock 2.2; a start that negotiates another version is
 * undone at once.
 */
#include "platform/network_environment.h"

#include "platform/winsock.h"

bool NetworkEnvironmentStart()
{
    WSADATA data {};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    if (data.wVersion != MAKEWORD(2, 2)) {
        WSACleanup();
        return false;
    }
    return true;
}

void NetworkEnvironmentEnd()
{
    WSACleanup();
}
