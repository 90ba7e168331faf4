#pragma once
// Finds the vehicle communication interfaces reachable from the PC's own addresses with the UDP
// multicast discovery exchange on port 6154. One synchronous call on the caller's thread (about
// 2 seconds when nothing answers); opens and closes its own sockets; holds no lock.

#include <string>
#include <vector>

// ownAddresses: "a.b.c.d/prefix" entries. Entries whose address is not IPv4, or whose text is
// longer than 23 bytes, are skipped. Every datagram is judged on its own; each interface that
// answered (address and label) appends one label to foundInterfaces and one address to
// peerAddresses, in the order the replies were read: own-address order, and on each own address
// the order of arrival. Every own address is read, however many there are. True when this call
// accepted at least one reply (for the caller, who clears both lists first, the same as
// foundInterfaces being non-empty); false when nothing answered, no entry was usable, or a socket
// could not be prepared or a request sent.
bool InterfaceDiscovery(const std::vector<std::string>& ownAddresses, std::vector<std::string>& foundInterfaces,
                        std::vector<std::string>& peerAddresses);
