#pragma once
// The private three-node ZeroTier network of the real service (scripts/real-zt-network.sh) for a
// test: a root that is also the controller, this PC and the vehicle interface's side, each a real
// `zerotier-one` in its own network namespace. Linux only; needs root, /dev/net/tun and the
// service binary (RD_ZEROTIER_ONE, else zerotier-one on PATH). Use from one thread.
//
//     if (auto why = rd_test::RealZtNetwork::UnavailableReason(); !why.empty())
//         GTEST_SKIP() << why;
//     rd_test::RealZtNetwork net;
//     ASSERT_TRUE(net.Start(&error)) << error;          // about 20 s: nodes online, VCI side joined
//     net.RunInPc({bin + "/rdiag", "join", "12345678"}, 10000, &output);
//     net.Authorize("pc", true);

#include <string>
#include <vector>

#include "tests/support/net_namespace.h"

namespace rd_test {

class RealZtNetwork
{
public:
    static constexpr const char* kNetworkNumber = "12345678";
    static constexpr const char* kPcAddress = "10.147.17.5";
    static constexpr const char* kVciAddress = "10.147.17.20";

    // Empty when the network can be made here, else why not (for GTEST_SKIP()).
    static std::string UnavailableReason();
    // The service binary to run: RD_ZEROTIER_ONE, else zerotier-one on PATH; empty when neither.
    static std::string ZeroTierBinary();

    RealZtNetwork() = default;
    RealZtNetwork(const RealZtNetwork&) = delete;
    RealZtNetwork& operator=(const RealZtNetwork&) = delete;
    ~RealZtNetwork(); // Stop()

    // Makes the network under runDir (a fresh folder of its own when empty) and waits until it is
    // ready, at most 90 s. x11Dir (when given) is seen as /tmp/.X11-unix on the PC side: the socket
    // folder of an X server that keeps its socket out of the shared one (DesktopDriver::SocketDir).
    bool Start(std::string* error, const std::string& runDir = {}, const std::string& x11Dir = {});
    // Tears everything down (nodes and namespaces), bounded.
    void Stop();

    const std::string& RunDir() const { return runDir_; }
    const std::string& NetworkId() const { return networkId_; }
    const std::string& PcNode() const { return pcNode_; }
    const std::string& VciNode() const { return vciNode_; }

    // argv for a command on the PC side (network and mount namespace, its home at
    // /var/lib/zerotier-one) or on the VCI side, for ChildProcess or Subprocess.
    std::vector<std::string> PcCommand(const std::vector<std::string>& argv) const;
    std::vector<std::string> VciCommand(const std::vector<std::string>& argv) const;

    // Runs a command on the PC side and waits at most timeoutMs; true on exit 0; standard output
    // and error in *output.
    bool RunInPc(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr) const;
    // The controller authorises (true) or de-authorises (false) member "pc" or "vci".
    bool Authorize(const std::string& member, bool authorized) const;
    // One call of node "r", "pc" or "vci"'s local API; the body in *body.
    bool Api(const std::string& node, const std::string& method, const std::string& path, std::string* body) const;

private:
    std::string Script() const;
    std::string runDir_;
    bool ownRunDir_ = false;
    std::string networkId_;
    std::string pcNode_;
    std::string vciNode_;
    ChildProcess holder_;
};

} // namespace rd_test
