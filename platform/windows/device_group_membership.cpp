#include "platform/device_group_membership.h"

#include <iphlpapi.h>

#include <vector>

#include "platform/text_conversion.h"

namespace {

// The adapter whose friendly name is name, from the system's adapter list; 0 when none is.
unsigned IndexByFriendlyName(const std::string& name)
{
    const std::wstring wanted = WideFromUtf8(name);
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list grows between the size query and the read when an adapter comes up: a few tries.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC,
                                      GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST
                                          | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return 0;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->FriendlyName != nullptr && wanted == adapter->FriendlyName)
            return adapter->IfIndex;
    }
    return 0;
}

} // namespace

unsigned DeviceInterfaceIndex(const std::string& name)
{
    if (name.empty())
        return 0;
    if (unsigned index = if_nametoindex(name.c_str()); index != 0)
        return index;
    return IndexByFriendlyName(name);
}

int JoinGroupOnInterfaceIndex(SOCKET s, in_addr group, unsigned index)
{
    ip_mreq membership {};
    membership.imr_multiaddr = group;
    membership.imr_interface.s_addr = htonl(index); // 0.0.0.INDEX: the interface by its index
    return setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&membership), sizeof membership);
}
