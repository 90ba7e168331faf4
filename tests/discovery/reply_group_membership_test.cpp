// The reply group's membership held for a connection, read back from the kernel's list of group
// memberships (/proc/thread-self/net/igmp) in a network namespace of the test's own, where no
// other socket holds a membership. Needs root for the namespace; skips without it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "discovery/reply_group_membership.h"
#include "platform/network_environment.h"
#include "tests/support/net_namespace.h"

namespace {

// 239.255.1.2 as the kernel prints a group: the address's four bytes as one native (little-endian) word.
constexpr const char* kReplyGroupAsListed = "0201FFEF";

// How many memberships of the reply group the calling thread's namespace holds (its "Users").
int ReplyGroupUsers()
{
    std::ifstream igmp("/proc/thread-self/net/igmp");
    std::string line;
    while (std::getline(igmp, line)) {
        std::istringstream fields(line);
        std::string group;
        int users = 0;
        if (fields >> group >> users && group == kReplyGroupAsListed)
            return users;
    }
    return 0;
}

class ReplyGroupMembershipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(NetworkEnvironmentStart());
        started_ = true;
        loopback_ = std::make_unique<rd_test::IsolatedLoopback>();
        ASSERT_FALSE(loopback_->Name().empty());
        inside_ = std::make_unique<rd_test::NetNamespaceEntry>(loopback_->Name());
        ASSERT_EQ(inside_->Error(), "");
        ASSERT_EQ(ReplyGroupUsers(), 0);
    }
    void TearDown() override
    {
        inside_.reset();
        loopback_.reset();
        if (started_)
            NetworkEnvironmentEnd();
    }

    bool started_ = false;
    std::unique_ptr<rd_test::IsolatedLoopback> loopback_;
    std::unique_ptr<rd_test::NetNamespaceEntry> inside_;
};

TEST_F(ReplyGroupMembershipTest, HeldOnEveryIpv4AddressUntilLeft)
{
    ReplyGroupMembership membership;
    EXPECT_EQ(membership.Hold({"fd80:56c2::1/88", "127.0.0.5/8", "127.0.0.6/8", "127.0.0.5/8"}), 2u);
    EXPECT_EQ(ReplyGroupUsers(), 2);
    membership.Leave();
    EXPECT_EQ(membership.HeldCount(), 0u);
    EXPECT_EQ(ReplyGroupUsers(), 0);
    membership.Leave();
}

TEST_F(ReplyGroupMembershipTest, ANewListKeepsWhatStaysAndLeavesWhatWent)
{
    ReplyGroupMembership membership;
    ASSERT_EQ(membership.Hold({"127.0.0.5/8", "127.0.0.6/8"}), 2u);
    EXPECT_EQ(membership.Hold({"127.0.0.6/8"}), 1u);
    EXPECT_EQ(ReplyGroupUsers(), 1);
    EXPECT_EQ(membership.Hold({}), 0u);
    EXPECT_EQ(ReplyGroupUsers(), 0);
}

TEST_F(ReplyGroupMembershipTest, AnAddressThisMachineDoesNotHaveIsLeftOut)
{
    ReplyGroupMembership membership;
    EXPECT_EQ(membership.Hold({"192.0.2.1/24", "127.0.0.5/8"}), 1u);
    EXPECT_EQ(ReplyGroupUsers(), 1);
}

// The network's device is joined by its index: no address is named, and a device that the system
// does not list is joined nowhere.
TEST_F(ReplyGroupMembershipTest, HeldOnTheDeviceByItsNameUntilLeft)
{
    ReplyGroupMembership membership;
    EXPECT_FALSE(membership.HoldOnDevice("ztnosuch0"));
    EXPECT_FALSE(membership.HoldOnDevice(""));
    EXPECT_EQ(ReplyGroupUsers(), 0);
    EXPECT_TRUE(membership.HoldOnDevice("lo"));
    EXPECT_TRUE(membership.HoldOnDevice("lo")) << "held once, however often asked";
    EXPECT_TRUE(membership.HeldOnDevice());
    EXPECT_EQ(ReplyGroupUsers(), 1);
    membership.Leave();
    EXPECT_FALSE(membership.HeldOnDevice());
    EXPECT_EQ(ReplyGroupUsers(), 0);
}

TEST_F(ReplyGroupMembershipTest, EndsWithTheObject)
{
    {
        ReplyGroupMembership membership;
        ASSERT_EQ(membership.Hold({"127.0.0.5/8"}), 1u);
        ASSERT_EQ(ReplyGroupUsers(), 1);
    }
    EXPECT_EQ(ReplyGroupUsers(), 0);
}

} // namespace
