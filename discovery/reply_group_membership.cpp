#include "discovery/reply_group_membership.h"

#include <algorithm>

#include "discovery/discovery_protocol.h"
#include "platform/device_group_membership.h"

namespace {

SOCKET JoinOn(in_addr address)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    ip_mreq membership {};
    inet_pton(AF_INET, discovery::kReplyGroup, &membership.imr_multiaddr);
    membership.imr_interface = address;
    // Winsock joins only on a bound socket.
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR
        || setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&membership), sizeof membership)
            == SOCKET_ERROR) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

SOCKET JoinOnDevice(unsigned index)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    in_addr group {};
    inet_pton(AF_INET, discovery::kReplyGroup, &group);
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR
        || JoinGroupOnInterfaceIndex(s, group, index) == SOCKET_ERROR) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

} // namespace

bool ReplyGroupMembership::HoldOnDevice(const std::string& deviceName)
{
    if (deviceSocket_ != INVALID_SOCKET && deviceName == deviceName_)
        return true;
    if (deviceSocket_ != INVALID_SOCKET) {
        closesocket(deviceSocket_);
        deviceSocket_ = INVALID_SOCKET;
    }
    const unsigned index = DeviceInterfaceIndex(deviceName);
    if (index == 0)
        return false;
    deviceSocket_ = JoinOnDevice(index);
    if (deviceSocket_ == INVALID_SOCKET)
        return false;
    deviceName_ = deviceName;
    return true;
}

size_t ReplyGroupMembership::Hold(const std::vector<std::string>& ownAddresses)
{
    std::vector<in_addr> wanted;
    for (const std::string& entry : ownAddresses) {
        std::string text = entry.substr(0, std::min(entry.rfind('/'), entry.size()));
        in_addr address {};
        if (inet_pton(AF_INET, text.c_str(), &address) != 1)
            continue;
        bool listed = std::any_of(wanted.begin(), wanted.end(), [&](in_addr a) { return a.s_addr == address.s_addr; });
        if (!listed)
            wanted.push_back(address);
    }
    std::vector<Held> kept;
    for (Held& h : held_) {
        bool still = std::any_of(wanted.begin(), wanted.end(), [&](in_addr a) { return a.s_addr == h.address.s_addr; });
        if (still)
            kept.push_back(h);
        else
            closesocket(h.socket); // closing the socket leaves the group
    }
    held_.swap(kept);
    for (in_addr address : wanted) {
        bool have = std::any_of(held_.begin(), held_.end(),
                                [&](const Held& h) { return h.address.s_addr == address.s_addr; });
        if (have)
            continue;
        SOCKET s = JoinOn(address);
        if (s != INVALID_SOCKET)
            held_.push_back({address, s});
    }
    return held_.size();
}

void ReplyGroupMembership::Leave()
{
    for (Held& h : held_)
        closesocket(h.socket);
    held_.clear();
    if (deviceSocket_ != INVALID_SOCKET)
        closesocket(deviceSocket_);
    deviceSocket_ = INVALID_SOCKET;
    deviceName_.clear();
}
