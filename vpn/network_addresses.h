#pragma once
// When a network is up: the one rule for the window and rdiag. The service may report "OK" before
// it has given this computer an address (or with none at all), or give it only IPv6 addresses;
// vehicle interfaces are reached over IPv4, so such a network cannot be used.

#include <string>
#include <vector>

#include "vpn/network_status_dto.h"
#include "vpn/zt_outcome.h"

// The usable assigned addresses of a network the service reported "OK": its entries that are an
// address with a prefix ("a.b.c.d/0..32", or an IPv6 address with "/0..128"), in the service's
// order; anything else ("abc", "10.147.17.5/99", an address without prefix) is no address.
// Success when at least one of them is IPv4; kNoIPv4Address when they are all IPv6; kNoAddress
// (and addresses empty) when there is none.
ZtOutcome UsableAddresses(const NetworkStatusDto& record, std::vector<std::string>& addresses);

// "a.b.c.d/prefix" with a dotted-decimal IPv4 address and a prefix length 0..32 in decimal.
bool IsIPv4AddressWithPrefix(const std::string& text);
