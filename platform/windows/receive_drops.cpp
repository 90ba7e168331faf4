#include "platform/receive_drops.h"

bool ReceiveDropCount(SOCKET s, uint64_t* count)
{
    // Winsock keeps no count of the datagrams a full receive buffer dropped.
    (void)s;
    (void)count;
    return false;
}
