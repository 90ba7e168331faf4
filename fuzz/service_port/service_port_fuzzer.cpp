// The service's port file text from arbitrary bytes: never crashes, always gives a usable port, and
// a plain decimal port comes back as itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vpn/zt_network_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int port = ZTNetworkManager::ParseServicePort(text);
    if (port < 1 || port > 65535)
        std::abort();
    if (port != ZTNetworkManager::kDefaultPort
        && ZTNetworkManager::ParseServicePort(std::to_string(port) + "\n") != port)
        std::abort();
    return 0;
}
