// Any buffer through the reply parser: it must never read outside the buffer, and an accepted
// reply's texts must obey their limits.
#include <cstdint>
#include <cstdlib>

#include "discovery/discovery_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto reply = discovery::ParseDiscoveryReply(data, size);
    if (reply
        && (size != 159 || reply->address.size() > 99 || reply->label.size() > 99
            || reply->label.find('\0') != std::string::npos))
        std::abort();
    return 0;
}
