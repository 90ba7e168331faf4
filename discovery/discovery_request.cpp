#include "discovery/discovery_request.h"

#include <cstring>

namespace discovery {

bool BuildDiscoveryRequest(const std::string& entry, uint32_t timestamp, RequestBytes& out)
{
    if (entry.size() > kAddressFieldLength)
        return false;
    RequestBytes bytes {};
    bytes[3] = static_cast<uint8_t>(kRequestLength);
    std::memcpy(&bytes[4], "VAS6154", 8); // seven characters and their zero byte
    std::memcpy(&bytes[12], "000", 4);
    std::memcpy(&bytes[kAddressFieldOffset], entry.data(), entry.size());
    for (size_t i = 0; i < 4; ++i)
        bytes[kTimestampOffset + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
    out = bytes;
    return true;
}

} // namespace discovery
