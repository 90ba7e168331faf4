#include "platform/device_group_membership.h"

#include <net/if.h>

unsigned DeviceInterfaceIndex(const std::string& name)
{
    if (name.empty() || name.size() >= IF_NAMESIZE)
        return 0;
    return if_nametoindex(name.c_str());
}

int JoinGroupOnInterfaceIndex(SOCKET s, in_addr group, unsigned index)
{
    ip_mreqn membership {};
    membership.imr_multiaddr = group;
    membership.imr_ifindex = static_cast<int>(index);
    return setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0 ? 0 : SOCKET_ERROR;
}
