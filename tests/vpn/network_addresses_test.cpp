// When a network the service reports "OK" can be used: the one rule of the window and rdiag.
#include <gtest/gtest.h>

#include "tests/support/row_name.h"
#include "vpn/network_addresses.h"
#include "vpn/zt_status_codes.h"

namespace {

using Addresses = std::optional<std::vector<std::optional<std::string>>>;

struct AddressCase
{
    const char* name;
    Addresses assigned;
    int code;
    std::vector<std::string> usable;
};

const AddressCase kAddressCases[] = {
    {.name = "two",
     .assigned = Addresses {{"10.147.17.5/24", "fd80::1/88"}},
     .code = 200,
     .usable = {"10.147.17.5/24", "fd80::1/88"}},
    {.name = "null and empty entries skipped",
     .assigned = Addresses {{std::nullopt, "", "10.147.17.5/24"}},
     .code = 200,
     .usable = {"10.147.17.5/24"}},
    {.name = "empty list",
     .assigned = Addresses {std::vector<std::optional<std::string>> {}},
     .code = kZtStatusNoAddress,
     .usable = {}},
    {.name = "only empty entries",
     .assigned = Addresses {{"", std::nullopt}},
     .code = kZtStatusNoAddress,
     .usable = {}},
    {.name = "no list", .assigned = std::nullopt, .code = kZtStatusNoAddress, .usable = {}},
    {.name = "texts that are no address",
     .assigned = Addresses {{"abc", "10.147.17.5/99", "10.147.17.5", "10.147.17.5/", "10.147.17.5/024x", "10.147.17/24",
                             " 10.147.17.5/24", "fd80::1/129"}},
     .code = kZtStatusNoAddress,
     .usable = {}},
    {.name = "an address among texts that are none",
     .assigned = Addresses {{"abc", "10.147.17.5/99", "10.147.17.6/32"}},
     .code = 200,
     .usable = {"10.147.17.6/32"}},
    {.name = "only IPv6",
     .assigned = Addresses {{"fd00::5/88"}},
     .code = kZtStatusNoIPv4Address,
     .usable = {"fd00::5/88"}},
    {.name = "IPv6 and junk",
     .assigned = Addresses {{"fd00::5/88", "abc"}},
     .code = kZtStatusNoIPv4Address,
     .usable = {"fd00::5/88"}},
};

class UsableAddressesTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(UsableAddressesTest, AddressesWithPrefixInOrderAndOneOfThemIPv4)
{
    NetworkStatusDto record;
    record.status = "OK";
    record.assignedAddresses = GetParam().assigned;
    std::vector<std::string> addresses {"stale"};
    EXPECT_EQ(OutcomeCode(UsableAddresses(record, addresses)), GetParam().code);
    EXPECT_EQ(addresses, GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(UsableAddresses, UsableAddressesTest, ::testing::ValuesIn(kAddressCases), ByRowName());

} // namespace
