#pragma once
// JSON mapping of the service records. Decoding: a missing key or a JSON null gives an empty
// field, keys the record does not declare are skipped, a value of the wrong type fails the whole
// decoding (the record is then left untouched). Encoding writes the keys in declaration order,
// compact. None of these throw.

#include <string>
#include <vector>

#include "vpn/network_status_dto.h"

bool DecodeNodeStatus(const std::string& body, NodeStatusDto& record);
bool DecodeNetworkStatus(const std::string& body, NetworkStatusDto& record);
// A JSON array of network objects; on success replaces records with the decoded sequence. An
// element that cannot be decoded is skipped (counted in *skipped) and the others are kept: one
// strange record must not hide the networks beside it.
bool DecodeNetworkList(const std::string& body, std::vector<NetworkStatusDto>& records, size_t* skipped = nullptr);
bool DecodeJoinNetworkRequest(const std::string& body, JoinNetworkRequestDto& record);

std::string EncodeJoinNetworkRequest(const JoinNetworkRequestDto& record);
std::string EncodeNodeStatus(const NodeStatusDto& record);
std::string EncodeNetworkStatus(const NetworkStatusDto& record);
std::string EncodeNetworkList(const std::vector<NetworkStatusDto>& records);
