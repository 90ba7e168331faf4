#pragma once
// Holds this PC's membership of the reply group 239.255.1.2 on the joined network's device for as
// long as a connection lasts, not only for one discovery pass. A virtual network service learns
// the device's group memberships by reading its multicast list every few seconds and announces
// them to the network; a membership that exists only during a 2-second pass is often not known
// when the replies come, so they are held back and arrive late, in bursts.
//
// The membership is best taken on the device itself, by its interface index, as soon as the join
// has made the device: it needs no address, so it is held through the authorisation wait and the
// network knows it by the time the addresses come. Where the device cannot be joined (no name
// given, or a system that does not take the index form) it is taken on each own IPv4 address once
// the addresses are known.
//
// Each membership is one socket bound to port 0 (to the address, for one taken on an address) and
// never read: its port is not the discovery port, so no reply is queued on it, and the per-pass
// receive sockets hear the replies as before. Used from one thread (the session worker).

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

    // Joins the group on the device named deviceName (as the service names the network's device)
    // by its interface index. True when the group is held on that device now (also when it already
    // was); false when there is no such device or the join failed. A membership held on another
    // device is left first.
    bool HoldOnDevice(const std::string& deviceName);
    bool HeldOnDevice() const { return deviceSocket_ != INVALID_SOCKET; }

    // Joins the group on the interface address of every IPv4 entry ("a.b.c.d/prefix"); other
    // entries are skipped. Memberships held for addresses no longer listed are left. Returns the
    // number of addresses on which the group is now held (a join that fails is left out).
    size_t Hold(const std::vector<std::string>& ownAddresses);

    // Leaves the group on the device and on every address. Safe to call twice.
    void Leave();

    // The memberships held on addresses.
    size_t HeldCount() const { return held_.size(); }

private:
    struct Held
    {
        in_addr address {};
        SOCKET socket = INVALID_SOCKET;
    };
    std::vector<Held> held_;
    std::string deviceName_;
    SOCKET deviceSocket_ = INVALID_SOCKET;
};
