// When a network the service reports "OK" can be used: the one rule of the window and rdiag.
#include <gtest/gtest.h>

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

TEST(UsableAddresses, NonEmptyEntriesInOrderOrNoAddress)
{
    const AddressCase cases[] = {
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
    };
    for (const AddressCase& c : cases) {
        NetworkStatusDto record;
        record.status = "OK";
        record.assignedAddresses = c.assigned;
        std::vector<std::string> addresses {"stale"};
        EXPECT_EQ(UsableAddresses(record, addresses), c.code) << c.name;
        EXPECT_EQ(addresses, c.usable) << c.name;
    }
}

} // namespace
