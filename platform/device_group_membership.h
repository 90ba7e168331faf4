#pragma once
// IPv4 multicast membership on a network device named by the service that made it, taken by the
// device's interface index. A device that has no IPv4 address yet (a virtual network's device
// before its configuration arrives) can be joined this way; joining by address cannot.
//
// On Linux: if_nametoindex and IP_ADD_MEMBERSHIP with struct ip_mreqn carrying the index. On
// Windows: the adapter whose name or friendly name is the given name (under Wine the friendly
// name is the Linux device's name), and IP_ADD_MEMBERSHIP with the interface-index form of
// ip_mreq (the index in network byte order as the interface "address", 0.0.0.INDEX).
// Errors are reported the Winsock way. Any thread.

#include <string>

#include "platform/winsock.h"

// The interface index of the device named name; 0 when the system lists no such device.
unsigned DeviceInterfaceIndex(const std::string& name);

// Joins group (network byte order) on the interface with this index on socket s, which must be
// a bound IPv4 UDP socket. 0, or SOCKET_ERROR with the reason in WSAGetLastError().
int JoinGroupOnInterfaceIndex(SOCKET s, in_addr group, unsigned index);
