#include "discovery/network_scope.h"

#include "platform/winsock.h"

namespace discovery {
namespace {

    uint32_t Mask(int prefix)
    {
        return prefix == 0 ? 0 : ~uint32_t {0} << (32 - prefix);
    }

    bool InBlock(uint32_t address, uint32_t block, int prefix)
    {
        return (address & Mask(prefix)) == (block & Mask(prefix));
    }

    // "a.b.c.d/prefix" with prefix 1..32 (one or two decimal digits); false for anything else.
    bool ParseBlock(const std::string& text, uint32_t& address, int& prefix)
    {
        const size_t slash = text.rfind('/');
        if (slash == std::string::npos || slash + 1 == text.size() || text.size() - slash - 1 > 2)
            return false;
        prefix = 0;
        for (size_t i = slash + 1; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            prefix = prefix * 10 + (text[i] - '0');
        }
        in_addr parsed {};
        if (prefix < 1 || prefix > 32 || inet_pton(AF_INET, text.substr(0, slash).c_str(), &parsed) != 1)
            return false;
        address = ntohl(parsed.s_addr);
        return true;
    }

    // Inside the private or shared address space: where the service installs managed routes for a
    // network joined without allowGlobal.
    bool IsPrivateBlock(uint32_t address, int prefix)
    {
        struct Space
        {
            uint32_t address;
            int prefix;
        };
        constexpr Space kSpaces[] = {{0x0A000000, 8}, {0xAC100000, 12}, {0xC0A80000, 16}, {0x64400000, 10}};
        for (const Space& space : kSpaces)
            if (prefix >= space.prefix && InBlock(address, space.address, space.prefix))
                return true;
        return false;
    }

} // namespace

NetworkScope::NetworkScope(const std::vector<std::string>& ownAddresses, const std::vector<std::string>& managedRoutes)
{
    Block block;
    for (const std::string& entry : ownAddresses)
        if (ParseBlock(entry, block.address, block.prefix))
            blocks_.push_back(block);
    for (const std::string& target : managedRoutes)
        if (ParseBlock(target, block.address, block.prefix) && IsPrivateBlock(block.address, block.prefix))
            blocks_.push_back(block);
}

bool NetworkScope::Contains(const std::string& text) const
{
    in_addr parsed {};
    if (text.empty() || text.size() > 15 || text.find('\0') != std::string::npos
        || inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    return Contains(ntohl(parsed.s_addr));
}

bool NetworkScope::Contains(uint32_t address) const
{
    for (const Block& block : blocks_)
        if (InBlock(address, block.address, block.prefix))
            return true;
    return false;
}

} // namespace discovery
