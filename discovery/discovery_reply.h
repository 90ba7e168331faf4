#pragma once
// The 159-byte discovery reply. Only these fields are examined:
//   0  4  length 159, big-endian
//   4  8  "VAS6154A", all eight bytes
//  12  3  "100"
//  16     address text: up to the first "/" or zero byte, at most 99 bytes (it may run on into
//         the label bytes when neither comes before offset 40)
//  40     label: up to the first zero byte, at most 99 bytes

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace discovery {

struct DiscoveryReply
{
    std::string address; // the responder's address, without its prefix
    std::string label; // 8-bit text, UTF-8 by agreement
};

// Judges one datagram, of the length it arrived with. Empty when it is not an accepted reply.
std::optional<DiscoveryReply> ParseDiscoveryReply(const uint8_t* data, size_t length);

} // namespace discovery
