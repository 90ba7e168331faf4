#include "platform/receive_drops.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>

bool ReceiveDropCount(SOCKET s, uint64_t* count)
{
    // SO_MEMINFO reports the socket's memory figures and, at SK_MEMINFO_DROPS, what the kernel
    // dropped for it (a full receive buffer among the reasons); a 32-bit counter that wraps.
    uint32_t meminfo[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof meminfo;
    if (count == nullptr || getsockopt(static_cast<int>(s), SOL_SOCKET, SO_MEMINFO, meminfo, &length) != 0
        || length < (SK_MEMINFO_DROPS + 1) * sizeof(uint32_t))
        return false;
    *count = meminfo[SK_MEMINFO_DROPS];
    return true;
}
