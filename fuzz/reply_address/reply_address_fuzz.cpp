// Any text as a reply's address, heard on an own address taken from the first five bytes: an
// address taken as usable must be a dotted IPv4 unicast address other than the own one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "discovery/reply_address.h"
#include "platform/winsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    discovery::HeardOn heardOn;
    heardOn.address = (uint32_t {data[0]} << 24) | (uint32_t {data[1]} << 16) | (uint32_t {data[2]} << 8) | data[3];
    heardOn.prefix = data[4] % 33;
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    if (!discovery::IsUsableReplyAddress(text, heardOn))
        return 0;
    in_addr parsed {};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1 || text.find('\0') != std::string::npos)
        std::abort();
    const uint32_t address = ntohl(parsed.s_addr);
    if (address == heardOn.address || (address >> 24) == 0 || (address >> 28) >= 14)
        std::abort();
    return 0;
}
