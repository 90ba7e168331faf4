#include "platform/own_addresses.h"

#include <iphlpapi.h>

#include <vector>

bool IsOwnIPv4Address(in_addr address)
{
    if ((ntohl(address.s_addr) >> 24) == 127)
        return true;
    // The list grows between the size query and the read when an adapter comes up: a few tries.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result
            = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                   nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return false;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR* socketAddress = unicast->Address.lpSockaddr;
            if (socketAddress != nullptr && socketAddress->sa_family == AF_INET
                && reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr.s_addr == address.s_addr)
                return true;
        }
    }
    return false;
}
