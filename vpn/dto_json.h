#pragma once
// JSON mapping of the service records. Decoding judges a record field by field: a missing key, a
// JSON null or a value of the wrong type gives an empty field (an element of the wrong type in a
// list an empty element), keys the record does not declare are skipped. Decoding fails (and leaves
// the record untouched) only when the body is not JSON, nests deeper than kMaxJsonDepth, or is not
// the record's shape at all (not an object, or for a list not an array). Encoding writes the keys
// in declaration order, compact. None of these throw.

#include <string>
#include <vector>

#include "vpn/network_status_dto.h"

// Arrays and objects nest at most this deep in a body that is decoded; the service's records nest
// a few levels. A deeper body is refused before it is parsed, so that no answer can make the parse
// cost stack or memory in proportion to its nesting.
constexpr int kMaxJsonDepth = 64;

// The state a network's `status` text names; DecodeNetworkStatus and DecodeNetworkList set each
// record's `state` with it.
NetworkState NetworkStateOf(const std::optional<std::string>& status);

bool DecodeNodeStatus(const std::string& body, NodeStatusDto& record);
bool DecodeNetworkStatus(const std::string& body, NetworkStatusDto& record);
// A JSON array of network objects; on success replaces records with the decoded sequence. An
// element that is not an object is skipped (counted in *skipped); every object stays, its fields
// judged one by one, so that one strange field never hides a network.
bool DecodeNetworkList(const std::string& body, std::vector<NetworkStatusDto>& records, size_t* skipped = nullptr);
bool DecodeJoinNetworkRequest(const std::string& body, JoinNetworkRequestDto& record);
bool DecodeLeaveNetworkResult(const std::string& body, LeaveNetworkResultDto& record);

std::string EncodeJoinNetworkRequest(const JoinNetworkRequestDto& record);
std::string EncodeNodeStatus(const NodeStatusDto& record);
std::string EncodeNetworkStatus(const NetworkStatusDto& record);
std::string EncodeNetworkList(const std::vector<NetworkStatusDto>& records);
std::string EncodeLeaveNetworkResult(const LeaveNetworkResultDto& record);
