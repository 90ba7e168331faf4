#pragma once
// When a network is up: the one rule for the window and rdiag. The service may report "OK" before
// it has given this computer an address (or with none at all); such a network cannot be used.

#include <string>
#include <vector>

#include "vpn/network_status_dto.h"

// The usable assigned addresses of a network the service reported "OK": its non-empty entries,
// in the service's order. Gives 200 when there is at least one, else kZtStatusNoAddress (and
// addresses empty).
int UsableAddresses(const NetworkStatusDto& record, std::vector<std::string>& addresses);
