// Decoding of the service records from arbitrary bytes: never crashes or throws, a failed decoding
// leaves the record untouched, and whatever decodes encodes and decodes back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vpn/dto_json.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <typename Record>
void RoundTrip(const std::string& body, bool (*decode)(const std::string&, Record&),
               std::string (*encode)(const Record&))
{
    Record record;
    const Record before = record;
    if (!decode(body, record)) {
        Check(record == before);
        return;
    }
    Record again;
    Check(decode(encode(record), again));
    Check(again == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    RoundTrip<NodeStatusDto>(body, DecodeNodeStatus, EncodeNodeStatus);
    RoundTrip<NetworkStatusDto>(body, DecodeNetworkStatus, EncodeNetworkStatus);
    RoundTrip<JoinNetworkRequestDto>(body, DecodeJoinNetworkRequest, EncodeJoinNetworkRequest);

    std::vector<NetworkStatusDto> list(1);
    list[0].id = "kept";
    const std::vector<NetworkStatusDto> before = list;
    if (DecodeNetworkList(body, list)) {
        std::vector<NetworkStatusDto> again;
        Check(DecodeNetworkList(EncodeNetworkList(list), again));
        Check(again == list);
    } else {
        Check(list == before);
    }
    return 0;
}
