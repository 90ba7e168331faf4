#pragma once
// The 43-byte discovery request, all integers big-endian, every byte not listed zero:
//   0  4  length 43
//   4  8  "VAS6154" and a zero byte
//  12  4  "000" and a zero byte
//  16 23  the own-address entry as given ("a.b.c.d/prefix"), no terminator of its own
//  39  4  timestamp: calendar seconds since 1970, low 32 bits

#include <array>
#include <cstdint>
#include <string>

#include "discovery/discovery_protocol.h"

namespace discovery {

using RequestBytes = std::array<uint8_t, kRequestLength>;

// False (out untouched) when entry does not fit the 23-byte address field.
bool BuildDiscoveryRequest(const std::string& entry, uint32_t timestamp, RequestBytes& out);

} // namespace discovery
