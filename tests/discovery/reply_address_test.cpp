// Which reply address texts become the chat peer: a table of texts heard on one own address.
#include <gtest/gtest.h>

#include <ostream>

#include "discovery/reply_address.h"

namespace {

using discovery::HeardOn;
using discovery::IsUsableReplyAddress;

constexpr HeardOn kOnZt {0x0A931105, 24}; // 10.147.17.5/24
constexpr HeardOn kOnLoopback {0x7F000005, 8}; // 127.0.0.5/8

struct AddressCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* text;
    HeardOn heardOn;
    bool usable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AddressCase.
void PrintTo(const AddressCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReplyAddress : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(ReplyAddress, OnlyUnicastIpv4IsTaken)
{
    EXPECT_EQ(IsUsableReplyAddress(GetParam().text, GetParam().heardOn), GetParam().usable) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReplyAddress,
    ::testing::Values(
        AddressCase {.name = "peer_in_own_subnet", .text = "10.147.17.20", .heardOn = kOnZt, .usable = true},
        AddressCase {.name = "peer_behind_a_router", .text = "192.168.7.20", .heardOn = kOnZt, .usable = true},
        AddressCase {
            .name = "network_address_is_a_host_elsewhere", .text = "10.147.16.0", .heardOn = kOnZt, .usable = true},
        AddressCase {.name = "loopback_peer_on_loopback", .text = "127.0.0.20", .heardOn = kOnLoopback, .usable = true},
        AddressCase {.name = "shell_text", .text = "evil;rm -rf", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "empty", .text = "", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "limited_broadcast", .text = "255.255.255.255", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "subnet_broadcast", .text = "10.147.17.255", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "multicast_reply_group", .text = "239.255.1.2", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "multicast_low", .text = "224.0.0.1", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "reserved_block", .text = "240.0.0.1", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "this_network", .text = "0.0.0.0", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "this_network_host", .text = "0.1.2.3", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "own_address", .text = "10.147.17.5", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "loopback_peer_over_a_network", .text = "127.0.0.1", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "three_parts", .text = "10.147.17", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "part_above_255", .text = "10.147.17.256", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "leading_zero", .text = "010.147.17.20", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "trailing_blank", .text = "10.147.17.20 ", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "hexadecimal", .text = "0x0a.147.17.20", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "ipv6", .text = "fd00::20", .heardOn = kOnZt, .usable = false},
        AddressCase {.name = "host_name", .text = "vci.local", .heardOn = kOnZt, .usable = false}),
    [](const ::testing::TestParamInfo<AddressCase>& row) { return std::string(row.param.name); });

TEST(ReplyAddressText, AZeroByteInsideIsNotCutAway)
{
    // The explicit length of 12 covers seven characters, the zero byte and four more. Built from
    // the literal alone, the string would end at the zero byte and hold the valid text 1.2.3.4.
    EXPECT_FALSE(IsUsableReplyAddress(std::string("1.2.3.4\0junk", 12), kOnZt));
}

TEST(ReplyAddressPrefix, ThePointToPointPrefixesHaveNoBroadcastAddress)
{
    // /31 and /32 own addresses: every address of the block is a host (RFC 3021).
    EXPECT_TRUE(IsUsableReplyAddress("10.147.17.5", HeardOn {0x0A931104, 31}));
    // The /24 row refuses this same text; with /32 the block holds only 10.147.17.5.
    EXPECT_TRUE(IsUsableReplyAddress("10.147.17.255", HeardOn {0x0A931105, 32}));
    // Taken as a /24, this address would lie outside the own subnet and pass; only the prefix of
    // 16 makes it the broadcast address.
    EXPECT_FALSE(IsUsableReplyAddress("10.147.255.255", HeardOn {0x0A931105, 16}));
}

} // namespace
