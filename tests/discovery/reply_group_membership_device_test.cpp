// The reply group taken on the network's device by its name, as the session does as soon as the
// join has made the device: in a PC namespace of the test's own whose device zt0 (one end of a veth
// pair) has no address yet, as the service's device has none before the authorisation. Read back
// from the kernel's list of the device's link-layer groups (/proc/net/dev_mcast), which is what a
// virtual network service scans to learn what to subscribe. Needs root for the namespaces; skips
// without it. In the Windows build the program runs under Wine in the PC namespace (see
// tests/windows/wine_netns_run.sh) and the list is read by a Linux `cat` beside it. Windows takes
// the interface-index form of IP_ADD_MEMBERSHIP; Wine does not (it hands the index to Linux as an
// address, and the join fails with WSAEINVAL), so under Wine the device is not joined and the
// membership comes from the address once the device has one, as the session then takes it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "discovery/reply_group_membership.h"
#include "platform/device_group_membership.h"
#include "platform/network_environment.h"
#include "tests/support/net_namespace.h"
#include "tests/support/test_platform.h"

namespace {

// 239.255.1.2 as a link-layer group: 01:00:5e and the address's low 23 bits.
constexpr const char* kReplyGroupMac = "01005e7f0102";

// True when the PC namespace's device lists the reply group's link-layer address.
bool DeviceListsReplyGroup(const std::string& netns, const std::string& device)
{
    std::string list;
    if (!rd_test::RunCommand({"ip", "netns", "exec", netns, "cat", "/proc/net/dev_mcast"}, 5000, &list))
        return false;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string index, name, users, global, mac;
        if (fields >> index >> name >> users >> global >> mac && name == device && mac.rfind(kReplyGroupMac, 0) == 0)
            return true;
    }
    return false;
}

TEST(ReplyGroupOnDevice, HeldOnADeviceWithoutAnAddressUntilLeft)
{
    if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(NetworkEnvironmentStart());
    rd_test::NetNamespacePair net;
    std::string error;
    ASSERT_TRUE(net.Create(&error)) << error;
    const std::string device = rd_test::NetNamespacePair::kPcInterface;
    ASSERT_TRUE(net.Ip(net.Pc(), {"addr", "flush", "dev", device}, &error)) << error;
    {
        rd_test::NetNamespaceEntry inside(net.Pc());
        ASSERT_TRUE(inside.Entered()) << inside.Error();
        ASSERT_FALSE(DeviceListsReplyGroup(net.Pc(), device));

        ReplyGroupMembership membership;
        EXPECT_FALSE(membership.HoldOnDevice("ztnosuch0"));
        EXPECT_NE(DeviceInterfaceIndex(device), 0u) << "the device is found by its name";
        if (rd_test::UnderWine()) {
            EXPECT_FALSE(membership.HoldOnDevice(device)) << "Wine took the interface-index form";
            EXPECT_FALSE(DeviceListsReplyGroup(net.Pc(), device));
        } else {
            ASSERT_TRUE(membership.HoldOnDevice(device));
            EXPECT_TRUE(DeviceListsReplyGroup(net.Pc(), device)) << "the device lists the group";
            membership.Leave();
            EXPECT_FALSE(DeviceListsReplyGroup(net.Pc(), device)) << "left";
        }

        // Once the device has its address the group can be taken on the address, on both.
        ASSERT_TRUE(net.Ip(net.Pc(), {"addr", "add", "10.147.17.5/24", "dev", device}, &error)) << error;
        EXPECT_EQ(membership.Hold({"10.147.17.5/24"}), 1u);
        EXPECT_TRUE(DeviceListsReplyGroup(net.Pc(), device)) << "held on the address";
        membership.Leave();
        EXPECT_FALSE(DeviceListsReplyGroup(net.Pc(), device)) << "left";
    }
    NetworkEnvironmentEnd();
}

} // namespace
