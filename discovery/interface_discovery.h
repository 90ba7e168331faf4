#pragma once
// Finds the vehicle communication interfaces reachable from the PC's own addresses with the UDP
// multicast discovery exchange on port 6154. One synchronous call on the caller's thread; opens
// and closes its own sockets.

#include <string>
#include <vector>

// ownAddresses: "a.b.c.d/prefix" entries. Appends one label to foundInterfaces and one address to
// peerAddresses per accepted reply. True when foundInterfaces is non-empty on return.
bool InterfaceDiscovery(const std::vector<std::string>& ownAddresses, std::vector<std::string>& foundInterfaces,
                        std::vector<std::string>& peerAddresses);
