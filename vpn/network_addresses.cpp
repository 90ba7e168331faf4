#include "vpn/network_addresses.h"

#include "platform/winsock.h"

namespace {

// The address part and the prefix length of "address/prefix"; false without a prefix of one to
// three decimal digits.
bool SplitPrefix(const std::string& text, std::string& address, int& prefix)
{
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash + 1 == text.size() || text.size() - slash - 1 > 3)
        return false;
    prefix = 0;
    for (size_t i = slash + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        prefix = prefix * 10 + (text[i] - '0');
    }
    address = text.substr(0, slash);
    return true;
}

bool IsIPv6AddressWithPrefix(const std::string& text)
{
    std::string address;
    int prefix = 0;
    in6_addr parsed {};
    return SplitPrefix(text, address, prefix) && prefix <= 128 && inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

} // namespace

bool IsIPv4AddressWithPrefix(const std::string& text)
{
    std::string address;
    int prefix = 0;
    in_addr parsed {};
    return SplitPrefix(text, address, prefix) && prefix <= 32 && inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

ZtOutcome UsableAddresses(const NetworkStatusDto& record, std::vector<std::string>& addresses)
{
    addresses.clear();
    bool ipv4 = false;
    if (record.assignedAddresses) {
        for (const auto& address : *record.assignedAddresses) {
            if (!address)
                continue;
            if (IsIPv4AddressWithPrefix(*address)) {
                ipv4 = true;
                addresses.push_back(*address);
            } else if (IsIPv6AddressWithPrefix(*address)) {
                addresses.push_back(*address);
            }
        }
    }
    if (addresses.empty())
        return ZtOutcome::Failed(ZtFailure::kNoAddress);
    return ipv4 ? ZtOutcome::Success() : ZtOutcome::Failed(ZtFailure::kNoIPv4Address);
}
