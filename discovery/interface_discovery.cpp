#include "discovery/interface_discovery.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "discovery/discovery_protocol.h"
#include "discovery/discovery_reply.h"
#include "discovery/discovery_request.h"
#include "discovery/network_scope.h"
#include "discovery/reply_address.h"
#include "platform/multicast_receive_socket.h"
#include "platform/winsock.h"

using namespace discovery;

namespace {

struct OwnAddress
{
    const std::string* entry = nullptr; // the whole "a.b.c.d/prefix" text, sent as it is
    in_addr address {}; // the interface address: the text before the last "/"
    HeardOn heardOn; // the same address in host order, with the entry's prefix length
};

// The prefix length after the last "/": 0 to 32; 32 when the entry has none or it is not a number.
int PrefixOf(const std::string& entry)
{
    size_t slash = entry.rfind('/');
    if (slash == std::string::npos || slash + 1 >= entry.size() || entry.size() - slash > 3)
        return 32;
    int prefix = 0;
    for (size_t i = slash + 1; i < entry.size(); ++i) {
        if (entry[i] < '0' || entry[i] > '9')
            return 32;
        prefix = prefix * 10 + (entry[i] - '0');
    }
    return prefix <= 32 ? prefix : 32;
}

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
        own.heardOn = HeardOn {ntohl(own.address.s_addr), PrefixOf(entry)};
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

// Datagrams taken from one receive socket in one pass at most: a sender that floods port 6154
// cannot hold the pass, and what is left is read by the next pass of the same call.
constexpr int kMaxDatagramsPerRead = 1024;

// The replies of one call, each interface once, in the order they were read.
class FoundInterfaces
{
public:
    FoundInterfaces(std::vector<std::string>& labels, std::vector<std::string>& addresses)
        : labels_(labels)
        , addresses_(addresses)
    {
    }

    // A responder that answers several requests (the service holds replies and delivers them
    // back to back) is one interface: the same address and label are listed once per call.
    void Add(DiscoveryReply reply)
    {
        for (size_t i = 0; i < added_; ++i) {
            size_t at = addresses_.size() - added_ + i;
            if (addresses_[at] == reply.address && labels_[at] == reply.label)
                return;
        }
        addresses_.push_back(std::move(reply.address));
        labels_.push_back(std::move(reply.label));
        ++added_;
    }
    size_t Added() const { return added_; }

private:
    std::vector<std::string>& labels_;
    std::vector<std::string>& addresses_;
    size_t added_ = 0;
};

// Reads every datagram queued on one receive socket and judges each on its own: its own length,
// its own sender. The PC's own traffic (sent from the entry's interface address) is dropped
// unparsed; whatever is not an accepted reply is dropped as well and leaves the wait as it was.
void ReadQueued(MulticastReceiveSocket& socket, const OwnAddress& own, const NetworkScope& scope, uint8_t* buffer,
                FoundInterfaces& found)
{
    for (int read = 0; read < kMaxDatagramsPerRead; ++read) {
        sockaddr_in from {};
        int n = socket.RecvFrom(reinterpret_cast<char*>(buffer), static_cast<int>(kReadBufferLength), &from);
        if (n == SOCKET_ERROR) {
            // A datagram larger than the buffer is consumed and dropped, and an ICMP error of an
            // earlier send is reported once; neither hides what is queued behind it.
            int error = WSAGetLastError();
            if (error == WSAEMSGSIZE || error == WSAECONNRESET)
                continue;
            return; // nothing queued any more
        }
        if (from.sin_addr.s_addr == own.address.s_addr)
            continue;
        // The address becomes the chat's peer: only a unicast IPv4 address inside the network.
        auto reply = ParseDiscoveryReply(buffer, static_cast<size_t>(n));
        if (reply && IsUsableReplyAddress(reply->address, own.heardOn) && scope.Contains(reply->address))
            found.Add(std::move(*reply));
    }
}

} // namespace

bool InterfaceDiscovery(const std::vector<std::string>& ownAddresses, std::vector<std::string>& foundInterfaces,
                        std::vector<std::string>& peerAddresses, HANDLE quitEvent,
                        const std::vector<std::string>& managedRoutes)
{
    std::vector<OwnAddress> own = UsableAddresses(ownAddresses);
    if (own.empty())
        return false;
    std::vector<std::string> ownEntries;
    ownEntries.reserve(own.size());
    for (const OwnAddress& address : own)
        ownEntries.push_back(*address.entry);
    const NetworkScope scope(ownEntries, managedRoutes);

    CallSockets sockets;
    if (!Prepare(own, sockets)) {
        sockets.CloseAfterFailure();
        return false;
    }
    if (!SendRequests(own, sockets)) {
        sockets.CloseAfterFailure();
        return false;
    }

    // The wait watches the first kMaxWatchedSockets receive sockets (the most one wait can
    // watch on Windows); every socket, those beyond as well, is read after each wake-up and after
    // the wait times out, so a reply to any own address that arrives within the wait is heard.
    FoundInterfaces found(foundInterfaces, peerAddresses);
    size_t watched = std::min(own.size(), kMaxWatchedSockets);
    std::vector<MulticastReceiveSocket*> watchList;
    for (size_t i = 0; i < watched; ++i)
        watchList.push_back(sockets.receive[i].get());
    auto buffer = std::make_unique<uint8_t[]>(kReadBufferLength);
    // One window from the requests on: a PC that keeps sending to itself, or anyone sending what
    // is not a reply, cannot hold the caller. The first accepted reply brings the end forward to
    // the settle time after it, within the window.
    using Clock = std::chrono::steady_clock;
    const auto windowEnd = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    auto end = windowEnd;
    auto nextRequest = Clock::now() + std::chrono::milliseconds(kRequestRepeatMs);

    // Bounded by the window: each turn ends at a reply, a repeat or the end, all within it.
    for (;;) {
        if (found.Added() == 0 && Clock::now() >= nextRequest && nextRequest < windowEnd) {
            // Asked again: a request that cannot be sent now leaves the call listening as before.
            SendRequests(own, sockets);
            nextRequest = Clock::now() + std::chrono::milliseconds(kRequestRepeatMs);
        }
        const auto until = found.Added() == 0 ? std::min(end, nextRequest) : end;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        auto waitMs = static_cast<DWORD>(std::max<long long>(0, left.count()));
        int readable = WaitReadable(watchList.data(), watched, waitMs, nullptr, quitEvent);
        if (readable == kWaitStopped || readable == SOCKET_ERROR)
            break; // the quit ends the call at once; a failed wait ends it as a time-out does

        // One pass over every entry in own-address order; each socket is read until nothing is
        // queued, so the replies of one socket stand in the order they arrived.
        const bool foundBefore = found.Added() > 0;
        for (size_t i = 0; i < own.size(); ++i)
            ReadQueued(*sockets.receive[i], own[i], scope, buffer.get(), found);
        const auto now = Clock::now();
        if (!foundBefore && found.Added() > 0)
            end = std::min(windowEnd, now + std::chrono::milliseconds(kSettleMs));
        if (now >= end)
            break;
    }

    sockets.CloseInEntryOrder();
    return found.Added() > 0;
}
