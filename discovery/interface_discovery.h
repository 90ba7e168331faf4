#pragma once
// Finds the vehicle communication interfaces reachable from the PC's own addresses with the UDP
// multicast discovery exchange on port 6154. One synchronous call on the caller's thread (at most
// its 2-second window, whatever the network sends); opens and closes its own sockets; holds no lock.

#include <string>
#include <vector>

#include "platform/win_types.h"

// ownAddresses: "a.b.c.d/prefix" entries. Entries whose address is not IPv4, or whose text is
// longer than 23 bytes, are skipped. Every datagram is judged on its own; a reply is taken only
// when the address it names is a unicast address (discovery/reply_address.h) inside the joined
// network: in one of the own subnets or one of managedRoutes, the network's route targets as the
// service lists them (discovery/network_scope.h). Each interface that
// answered (address and label) appends one label to foundInterfaces and one address to
// peerAddresses, in the order the replies were read: own-address order, and on each own address
// the order of arrival. Every own address is read, however many there are. True when this call
// accepted at least one reply (for the caller, who clears both lists first, the same as
// foundInterfaces being non-empty); false when nothing answered, no entry was usable, or a socket
// could not be prepared or a request sent.
//
// The wait for replies is one window of 2 seconds from the first requests on. While nothing has
// been accepted, the requests are sent again every kRequestRepeatMs within the window, from the
// same sockets, and their replies are heard on the same receive sockets. A datagram that is not an
// accepted reply (the PC's own, junk, a reply of another length or naming an address outside the
// network) is read and dropped: it neither ends the window nor extends it. After the first accepted
// reply the call listens on for kSettleMs (discovery/discovery_protocol.h), so that every interface
// answering the same request is listed, and returns then, or at the end of the window if sooner.
// quitEvent (when not null, a manual-reset event) is watched with the sockets: once it is
// signalled the call closes its sockets and returns at once, with what it accepted so far.
bool InterfaceDiscovery(const std::vector<std::string>& ownAddresses, std::vector<std::string>& foundInterfaces,
                        std::vector<std::string>& peerAddresses, HANDLE quitEvent = nullptr,
                        const std::vector<std::string>& managedRoutes = {});
