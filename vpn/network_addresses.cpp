#include "vpn/network_addresses.h"

#include "vpn/zt_status_codes.h"

int UsableAddresses(const NetworkStatusDto& record, std::vector<std::string>& addresses)
{
    addresses.clear();
    if (record.assignedAddresses) {
        for (const auto& address : *record.assignedAddresses)
            if (address && !address->empty())
                addresses.push_back(*address);
    }
    return addresses.empty() ? kZtStatusNoAddress : 200;
}
