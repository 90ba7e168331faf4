// Where a reply's address may lie to become the chat peer: the own subnets and the network's
// managed routes, as the service installs them for a network joined as the program joins.
#include <gtest/gtest.h>

#include <ostream>

#include "discovery/network_scope.h"

namespace {

using discovery::NetworkScope;

struct ScopeCase
{
    const char* name;
    std::vector<std::string> own;
    std::vector<std::string> routes;
    const char* address;
    bool inside;
};

void PrintTo(const ScopeCase& row, std::ostream* out)
{
    *out << row.name;
}

class NetworkScopeTest : public ::testing::TestWithParam<ScopeCase>
{
};

TEST_P(NetworkScopeTest, OnlyAddressesInsideTheJoinedNetwork)
{
    const ScopeCase& c = GetParam();
    EXPECT_EQ(NetworkScope(c.own, c.routes).Contains(c.address), c.inside) << c.address;
}

const std::vector<std::string> kZt = {"10.147.17.5/24"};

INSTANTIATE_TEST_SUITE_P(
    Rows, NetworkScopeTest,
    ::testing::Values(
        ScopeCase {.name = "own_subnet", .own = kZt, .routes = {}, .address = "10.147.17.20", .inside = true},
        ScopeCase {.name = "public_address", .own = kZt, .routes = {}, .address = "8.8.8.8", .inside = false},
        ScopeCase {.name = "next_subnet", .own = kZt, .routes = {}, .address = "10.147.18.20", .inside = false},
        ScopeCase {.name = "second_own_address",
                   .own = {"fd80::5/88", "10.147.17.5/24", "10.147.18.5/24"},
                   .routes = {},
                   .address = "10.147.18.20",
                   .inside = true},
        ScopeCase {.name = "behind_a_managed_route",
                   .own = kZt,
                   .routes = {"10.147.17.0/24", "192.168.7.0/24"},
                   .address = "192.168.7.20",
                   .inside = true},
        ScopeCase {.name = "shared_address_space_route",
                   .own = kZt,
                   .routes = {"100.64.3.0/24"},
                   .address = "100.64.3.9",
                   .inside = true},
        // Joined without allowDefault and allowGlobal: the service installs neither.
        ScopeCase {.name = "default_route", .own = kZt, .routes = {"0.0.0.0/0"}, .address = "8.8.8.8", .inside = false},
        ScopeCase {.name = "route_to_public_space",
                   .own = kZt,
                   .routes = {"8.8.8.0/24"},
                   .address = "8.8.8.8",
                   .inside = false},
        ScopeCase {.name = "route_wider_than_private_space",
                   .own = kZt,
                   .routes = {"8.0.0.0/5"},
                   .address = "10.1.2.3",
                   .inside = false},
        ScopeCase {.name = "ipv6_route", .own = kZt, .routes = {"fd80::/88"}, .address = "8.8.8.8", .inside = false},
        ScopeCase {.name = "texts_that_are_no_block",
                   .own = {"10.147.17.5", "abc/24", "10.147.17.5/99", "10.147.17.5/0"},
                   .routes = {"192.168.7.0", "192.168.7.0/x"},
                   .address = "10.147.17.20",
                   .inside = false},
        ScopeCase {.name = "loopback_own_subnet",
                   .own = {"127.0.0.5/8"},
                   .routes = {},
                   .address = "127.0.0.20",
                   .inside = true},
        ScopeCase {.name = "address_text_with_prefix",
                   .own = kZt,
                   .routes = {},
                   .address = "10.147.17.20/24",
                   .inside = false},
        ScopeCase {.name = "no_network", .own = {}, .routes = {}, .address = "10.147.17.20", .inside = false}),
    [](const ::testing::TestParamInfo<ScopeCase>& row) { return std::string(row.param.name); });

TEST(NetworkScopeText, AZeroByteInsideIsNotCutAway)
{
    EXPECT_FALSE(NetworkScope(kZt, {}).Contains(std::string("10.147.17.20\0junk", 17)));
}

} // namespace
