#include "discovery/reply_address.h"

#include "platform/winsock.h"

namespace discovery {
namespace {

    bool InBlock(uint32_t address, uint32_t block, int prefix)
    {
        uint32_t mask = prefix == 0 ? 0 : ~uint32_t {0} << (32 - prefix);
        return (address & mask) == (block & mask);
    }

} // namespace

bool IsUsableReplyAddress(const std::string& text, const HeardOn& heardOn)
{
    in_addr parsed {};
    // inet_pton takes exactly four dotted decimal parts and nothing around them.
    if (text.empty() || text.size() > 15 || text.find('\0') != std::string::npos
        || inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    const uint32_t address = ntohl(parsed.s_addr);
    if (InBlock(address, 0x00000000, 8) || InBlock(address, 0xE0000000, 4) || InBlock(address, 0xF0000000, 4))
        return false;
    if (address == heardOn.address)
        return false;
    // Over a real network a loopback address would send the chat back into this PC.
    if (InBlock(address, 0x7F000000, 8) && !InBlock(heardOn.address, 0x7F000000, 8))
        return false;
    if (heardOn.prefix >= 1 && heardOn.prefix <= 30 && InBlock(address, heardOn.address, heardOn.prefix)) {
        const uint32_t hostBits = ~uint32_t {0} >> heardOn.prefix;
        if ((address & hostBits) == hostBits)
            return false; // the directed broadcast of the own subnet
    }
    return true;
}

} // namespace discovery
