#include "cli/network_argument.h"

#include <cctype>

#include "platform/own_addresses.h"
#include "platform/winsock.h"

namespace {

template <typename Predicate> bool AllOf(const std::string& text, Predicate isDigit)
{
    for (char c : text)
        if (!isDigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

bool IsNetworkId(const std::string& text)
{
    return text.size() == 16 && AllOf(text, [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool IsAddressWithPrefix(const std::string& text)
{
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string prefix = text.substr(slash + 1);
    if (prefix.empty() || prefix.size() > 2 || !AllOf(prefix, [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (std::stoi(prefix) > 32)
        return false;
    in_addr address {};
    return inet_pton(AF_INET, text.substr(0, slash).c_str(), &address) == 1;
}

bool IsUnicastIPv4(const std::string& text)
{
    in_addr address {};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    const uint32_t first = ntohl(address.s_addr) >> 24;
    return first != 0 && first < 224;
}

bool IsOwnPcAddress(const std::string& text)
{
    in_addr address {};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && IsOwnIPv4Address(address);
}

std::string NotOwnAddressText(const std::string& text)
{
    return text + " is not an address of this PC; give this PC's address in the network (rdiag wait prints it)";
}
