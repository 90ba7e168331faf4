#include "discovery/discovery_reply.h"

#include <cstring>

#include "discovery/discovery_protocol.h"

namespace discovery {
namespace {

    std::string TextField(const uint8_t* data, size_t offset, bool stopAtSlash)
    {
        std::string text;
        for (size_t i = offset; i < kReplyLength && text.size() < kLongestReplyText; ++i) {
            char c = static_cast<char>(data[i]);
            if (c == '\0' || (stopAtSlash && c == '/'))
                break;
            text.push_back(c);
        }
        return text;
    }

} // namespace

std::optional<DiscoveryReply> ParseDiscoveryReply(const uint8_t* data, size_t length)
{
    if (data == nullptr || length != kReplyLength)
        return std::nullopt;
    uint32_t declared = (uint32_t {data[0]} << 24) | (uint32_t {data[1]} << 16) | (uint32_t {data[2]} << 8) | data[3];
    if (declared != kReplyLength || std::memcmp(&data[4], "VAS6154A", 8) != 0 || std::memcmp(&data[12], "100", 3) != 0)
        return std::nullopt;
    return DiscoveryReply {TextField(data, kAddressFieldOffset, true), TextField(data, kLabelOffset, false)};
}

} // namespace discovery
