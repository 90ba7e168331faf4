#pragma once
// The receive side of a UDP exchange that is answered either to one of our own addresses or to a
// multicast group, behind one object: "the address's receive socket".
//
// On Windows this is one socket bound to ADDRESS:PORT and joined to the group on ADDRESS, which
// hears both unicast datagrams to the address and the group's datagrams. Linux delivers group
// datagrams only to sockets bound to the group (or to the wildcard), so here it is two sockets:
// one bound to ADDRESS:PORT, one bound to GROUP:PORT joined on ADDRESS with IP_MULTICAST_ALL off
// (it hears only its own membership). Both have address reuse (set before bind) and are
// non-blocking; they are read together. Closing leaves the group.
//
// Errors are reported the Winsock way: SOCKET_ERROR, with the reason in WSAGetLastError().
// One object is used from one thread at a time.

#include <cstddef>
#include <cstdint>

#include "platform/winsock.h"

class MulticastReceiveSocket
{
public:
    MulticastReceiveSocket() = default;
    MulticastReceiveSocket(const MulticastReceiveSocket&) = delete;
    MulticastReceiveSocket& operator=(const MulticastReceiveSocket&) = delete;
    ~MulticastReceiveSocket() { Close(); }

    // Creates, configures, binds and joins. 0 on success; SOCKET_ERROR when any step fails, with
    // nothing left open. address, group: network byte order; port: host byte order.
    int Open(in_addr address, in_addr group, uint16_t port);

    // The queued datagram that arrived first, whichever socket holds it: its length, with the
    // sender in *from. SOCKET_ERROR with WSAEWOULDBLOCK when neither has one. A datagram longer
    // than length is consumed and lost: SOCKET_ERROR with WSAEMSGSIZE, as Winsock does.
    int RecvFrom(char* buffer, int length, sockaddr_in* from);

    // True when a datagram is queued on either socket now.
    bool HasData() const;

    // Closes both sockets (leaving the group). 0, or SOCKET_ERROR when a close failed.
    int Close();
    bool IsOpen() const { return addressSocket_ != INVALID_SOCKET; }

    // The two descriptors, for a wait that watches them.
    SOCKET AddressSocket() const { return addressSocket_; }
    SOCKET GroupSocket() const { return groupSocket_; }

private:
    SOCKET addressSocket_ = INVALID_SOCKET;
    SOCKET groupSocket_ = INVALID_SOCKET;
};

// Waits until at least one of sockets[0..count) has a datagram queued or milliseconds pass
// (INFINITE: no limit), as select() over a read set does. count may be at most 64
// (MAXIMUM_WAIT_OBJECTS); more is an error. ready[i] (when ready is not null) tells which are readable.
// Returns the number of readable sockets, 0 on time-out, SOCKET_ERROR on failure (WSAEINVAL for a
// bad argument).
//
// stopEvent (when not null, a manual-reset event) ends the wait as soon as it is signalled, also
// when it already is: kWaitStopped then, whatever the sockets hold, and ready is not filled in.
// The wait never resets it. On Windows the sockets are given a read notification for the wait
// (WSAEventSelect) and detached again; they stay non-blocking.
constexpr int kWaitStopped = -2;
int WaitReadable(MulticastReceiveSocket* const* sockets, size_t count, DWORD milliseconds, bool* ready,
                 HANDLE stopEvent = nullptr);
