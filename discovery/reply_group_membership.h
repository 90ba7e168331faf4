#pragma once
// Holds this PC's membership of the reply group 239.255.1.2 on each of its own IPv4 addresses for
// as long as a connection lasts, not only for one discovery pass. A virtual network service learns
// the device's group memberships by reading its multicast list every few seconds; a membership
// that exists only during a 2-second pass is often not known when the replies come, so they are
// held back and arrive late, in bursts.
//
// Each address gets one socket bound to the address, port 0, joined to the group on that address
// and never read: its port is not the discovery port, so no reply is queued on it, and the
// per-pass receive sockets hear the replies as before. Used from one thread (the session worker).

#include <cstddef>
#include <string>
#include <vector>

#include "platform/winsock.h"

class ReplyGroupMembership
{
public:
    ReplyGroupMembership() = default;
    ReplyGroupMembership(const ReplyGroupMembership&) = delete;
    ReplyGroupMembership& operator=(const ReplyGroupMembership&) = delete;
    ~ReplyGroupMembership() { Leave(); }

    // Joins the group on the interface address of every IPv4 entry ("a.b.c.d/prefix"); other
    // entries are skipped. Memberships held for addresses no longer listed are left. Returns the
    // number of addresses on which the group is now held (a join that fails is left out).
    size_t Hold(const std::vector<std::string>& ownAddresses);

    // Leaves the group on every address. Safe to call twice.
    void Leave();

    size_t HeldCount() const { return held_.size(); }

private:
    struct Held
    {
        in_addr address {};
        SOCKET socket = INVALID_SOCKET;
    };
    std::vector<Held> held_;
};
