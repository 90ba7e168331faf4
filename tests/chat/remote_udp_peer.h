#pragma once
// The chat tests' peer side in the Windows build, under Wine (included by udp_test_peer.h). Wine
// binds a datagram socket given a unicast address to the wildcard address (on the address's
// interface), so a peer socket beside the transport in the same namespace would collide with it on
// port 12345, and on loopback what it sends would leave from 127.0.0.1. Here the PC is this
// program in its own namespace (10.147.17.5 on zt0, see tests/support/net_namespace.h) and the
// peer's sockets belong to udp-peer in the remote namespace (10.147.17.20, and 10.147.17.21 for a
// stranger), see tests/support/windows/udp_peer_client.h.
//
// Thread: one test thread uses the side and its sockets.

#include <string>

#include "tests/support/net_namespace.h"
#include "tests/support/windows/udp_peer_client.h"

namespace chat_test {

class PeerSide
{
public:
    // Empty when the peer side can be made here, else why not (for GTEST_SKIP).
    static std::string SkipReason() { return rd_test::NamespaceUnavailableReason(); }

    // Makes the remote namespace, starts udp-peer there and connects to it. The networking
    // environment must have been started.
    bool Start(std::string* error)
    {
        return net_.Create(error)
            && net_.Ip(net_.Remote(), {"addr", "add", StrangerAddress() + "/24", "dev", "eth0"}, error)
            && client_.Start(net_, net_.Remote(), PeerAddress(), error);
    }
    void Stop() { client_.Stop(); }

    std::string PcAddress() const { return rd_test::NetNamespacePair::kPcAddress; }
    std::string PeerAddress() const { return rd_test::NetNamespacePair::kRemoteAddress; }
    std::string StrangerAddress() const { return "10.147.17.21"; }
    std::string PeerCidr() const { return PeerAddress() + "/24"; }
    std::string PeerNetns() const { return net_.Remote(); } // where a peer process runs
    rd_test::UdpPeerClient& Client() { return client_; }

private:
    rd_test::NetNamespacePair net_;
    rd_test::UdpPeerClient client_;
};

// A UDP socket of the peer's side, with UdpPeer's interface.
class PeerSocket : public rd_test::RemoteUdpSocket
{
public:
    explicit PeerSocket(PeerSide& side)
        : RemoteUdpSocket(side.Client())
    {
    }
};

} // namespace chat_test
