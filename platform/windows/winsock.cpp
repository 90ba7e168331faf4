/*
 * Waits with select() on a single socket for room to send; 1500 ms becomes 1 s and 500000 us, and
 * INFINITE a null time-out.
 */
#include "platform/winsock.h"

int WaitSocketWritable(SOCKET s, DWORD milliseconds)
{
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval limit {};
    timeval* timeout = nullptr;
    if (milliseconds != INFINITE) {
        limit.tv_sec = static_cast<long>(milliseconds / 1000);
        limit.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
        timeout = &limit;
    }
    int rc = select(0, nullptr, &writable, nullptr, timeout);
    if (rc == SOCKET_ERROR)
        return SOCKET_ERROR;
    return rc == 0 ? 0 : 1;
}
