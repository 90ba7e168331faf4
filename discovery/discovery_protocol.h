#pragma once
// Constants of the discovery exchange on UDP port 6154 (datagram layouts in discovery_request.h
// and discovery_reply.h).

#include <cstddef>
#include <cstdint>

namespace discovery {

constexpr uint16_t kPort = 6154;
constexpr const char* kRequestGroup = "239.255.1.1";
constexpr const char* kReplyGroup = "239.255.1.2";
constexpr size_t kRequestLength = 43;
constexpr size_t kReplyLength = 159;
constexpr unsigned kReplyWaitMs = 2000; // from the requests on; the PC's own traffic never extends it
// After the first accepted reply the call listens on this long (within kReplyWaitMs), so that other
// interfaces answering the same request are heard: replies up to 200 ms behind the first, with
// room for the scheduling of a loaded PC, for 250 ms more on a found pass.
constexpr unsigned kSettleMs = 250;
// While nothing has been accepted the requests are sent again this often within kReplyWaitMs, so
// that a reply that could not travel yet (the network still learning of the PC) is asked for
// again as soon as it can, without waiting for the next call.
constexpr unsigned kRequestRepeatMs = 250;
constexpr size_t kReadBufferLength = 8192; // per socket and wake-up
constexpr size_t kLongestReplyText = 99; // longest address or label taken from a reply
constexpr size_t kMaxWatchedSockets = 64; // receive sockets watched in one wait
constexpr size_t kAddressFieldOffset = 16;
constexpr size_t kAddressFieldLength = 23; // of the request
constexpr size_t kTimestampOffset = 39; // of the request
constexpr size_t kLabelOffset = 40; // of the reply

} // namespace discovery
