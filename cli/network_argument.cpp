#include "cli/network_argument.h"

#include <cctype>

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
