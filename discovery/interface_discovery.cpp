#include "discovery/interface_discovery.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "discovery/discovery_protocol.h"
#include "discovery/discovery_reply.h"
#include "discovery/discovery_request.h"
#include "platform/multicast_receive_socket.h"
#include "platform/winsock.h"

using namespace discovery;

namespace {

// Own traffic restarts the 2-second wait; a PC that never stops sending to itself must still not
// hold the caller (the session worker, which serves quit only between calls) without end.
constexpr auto kLongestSearch = std::chrono::seconds(30);

struct OwnAddress
{
    const std::string* entry = nullptr; // the whole "a.b.c.d/prefix" text, sent as it is
    in_addr address {}; // the interface address: the text before the last "/"
};

// Entries whose interface address is not dotted IPv4, or whose text does not fit the request's
// 23-byte field, are left out: the service lists IPv6 addresses beside the IPv4 one, and the
// sockets here are IPv4 only.
std::vector<OwnAddress> UsableAddresses(const std::vector<std::string>& ownAddresses)
{
    std::vector<OwnAddress> usable;
    for (const auto& entry : ownAddresses) {
        if (entry.size() > kAddressFieldLength)
            continue;
        OwnAddress own;
        own.entry = &entry;
        std::string interfaceText = entry.substr(0, std::min(entry.rfind('/'), entry.size()));
        if (inet_pton(AF_INET, interfaceText.c_str(), &own.address) != 1)
            continue;
        usable.push_back(own);
    }
    return usable;
}

SOCKET OpenSendSocket(in_addr address)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    int on = 1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = 0;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR
        || bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// The sockets of one call, in entry order. Receive sockets close themselves when destroyed.
struct CallSockets
{
    std::vector<std::unique_ptr<MulticastReceiveSocket>> receive;
    std::vector<SOCKET> send;

    // Failure exit: every receive socket, then every send socket.
    void CloseAfterFailure()
    {
        for (auto& r : receive)
            r->Close();
        for (SOCKET s : send)
            closesocket(s);
        receive.clear();
        send.clear();
    }

    // Normal end: per entry, its send socket, then its receive socket (which leaves the group).
    void CloseInEntryOrder()
    {
        for (size_t i = 0; i < receive.size(); ++i) {
            if (i < send.size())
                closesocket(send[i]);
            receive[i]->Close();
        }
        receive.clear();
        send.clear();
    }
};

bool Prepare(const std::vector<OwnAddress>& own, CallSockets& sockets)
{
    in_addr replyGroup {};
    inet_pton(AF_INET, kReplyGroup, &replyGroup);
    for (const auto& address : own) {
        auto receive = std::make_unique<MulticastReceiveSocket>();
        if (receive->Open(address.address, replyGroup, kPort) == SOCKET_ERROR)
            return false;
        sockets.receive.push_back(std::move(receive));
        SOCKET send = OpenSendSocket(address.address);
        if (send == INVALID_SOCKET)
            return false;
        sockets.send.push_back(send);
    }
    return true;
}

bool SendRequests(const std::vector<OwnAddress>& own, const CallSockets& sockets)
{
    sockaddr_in group {};
    group.sin_family = AF_INET;
    group.sin_port = htons(kPort);
    inet_pton(AF_INET, kRequestGroup, &group.sin_addr);
    for (size_t i = 0; i < own.size(); ++i) {
        RequestBytes request;
        if (!BuildDiscoveryRequest(*own[i].entry, static_cast<uint32_t>(std::time(nullptr)), request))
            return false;
        auto sent = sendto(sockets.send[i], reinterpret_cast<const char*>(request.data()), request.size(), 0,
                           reinterpret_cast<const sockaddr*>(&group), sizeof group);
        if (sent != static_cast<decltype(sent)>(kRequestLength))
            return false;
    }
    return true;
}

// Reads what is queued on one receive socket into one buffer; returns its length (0 when nothing
// was read) and the sender of the last datagram.
size_t ReadBuffer(MulticastReceiveSocket& socket, uint8_t* buffer, sockaddr_in& sender)
{
    size_t used = 0;
    while (used < kReadBufferLength) {
        sockaddr_in from {};
        int n = socket.RecvFrom(reinterpret_cast<char*>(buffer + used), static_cast<int>(kReadBufferLength - used),
                                &from);
        if (n <= 0) // nothing queued, or a datagram that did not fit and is lost
            break;
        used += static_cast<size_t>(n);
        sender = from;
    }
    return used;
}

} // namespace

bool InterfaceDiscovery(const std::vector<std::string>& ownAddresses, std::vector<std::string>& foundInterfaces,
                        std::vector<std::string>& peerAddresses)
{
    std::vector<OwnAddress> own = UsableAddresses(ownAddresses);
    if (own.empty())
        return false;

    CallSockets sockets;
    if (!Prepare(own, sockets)) {
        sockets.CloseAfterFailure();
        return false;
    }
    if (!SendRequests(own, sockets)) {
        sockets.CloseAfterFailure();
        return false;
    }

    size_t accepted = 0;
    size_t watched = std::min(own.size(), kMaxWatchedSockets);
    std::vector<MulticastReceiveSocket*> watchList;
    for (size_t i = 0; i < watched; ++i)
        watchList.push_back(sockets.receive[i].get());
    bool ready[kMaxWatchedSockets] = {};
    auto buffer = std::make_unique<uint8_t[]>(kReadBufferLength);
    auto searchEnd = std::chrono::steady_clock::now() + kLongestSearch;

    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(searchEnd - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        auto waitMs = static_cast<DWORD>(std::min<long long>(kReplyWaitMs, left.count()));
        if (WaitReadable(watchList.data(), watched, waitMs, ready) <= 0)
            break; // time-out, or a failed wait, which ends the search the same way

        bool ownTraffic = false;
        for (size_t i = 0; i < watched && !ownTraffic; ++i) {
            if (!ready[i])
                continue;
            sockaddr_in sender {};
            size_t length = ReadBuffer(*watchList[i], buffer.get(), sender);
            if (length == 0)
                continue;
            if (sender.sin_addr.s_addr == own[i].address.s_addr) {
                ownTraffic = true; // the entries after this one are read in the next pass
                continue;
            }
            if (auto reply = ParseDiscoveryReply(buffer.get(), length)) {
                peerAddresses.push_back(std::move(reply->address));
                foundInterfaces.push_back(std::move(reply->label));
                ++accepted;
            }
        }
        if (!ownTraffic)
            break;
    }

    sockets.CloseInEntryOrder();
    return accepted > 0;
}
