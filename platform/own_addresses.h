#pragma once
// Whether an IPv4 address is one of this PC's own: the address of one of its network interfaces,
// or a loopback address (the whole 127.0.0.0/8 is the loopback's, on Windows as on Linux). A
// command that is told to send from an address checks it first, so that an address of another
// computer is named as such at once instead of failing later for a reason that hides it.
//
// On Windows the system's adapter list (under Wine, the Linux interfaces Wine runs beside); on Linux
// the interfaces' addresses. Any thread; asks the system at each call.

#include "platform/winsock.h"

// False also when the system's list cannot be read.
bool IsOwnIPv4Address(in_addr address);
