// Decoding of the service records from arbitrary bytes: never crashes or throws, a failed decoding
// leaves the record untouched, and whatever decodes encodes and decodes back to the same record.
// Records are judged field by field: any JSON object (within the nesting limit) decodes as a
// record whatever types its fields have, and a list keeps every element that is an object.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
    RoundTrip<LeaveNetworkResultDto>(body, DecodeLeaveNetworkResult, EncodeLeaveNetworkResult);

    // What the body is as JSON, read here by the library alone (a shallow body only: the decoder
    // refuses deeper ones before parsing).
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_discarded() && size <= static_cast<size_t>(kMaxJsonDepth)) {
        NetworkStatusDto network;
        NodeStatusDto node;
        Check(DecodeNetworkStatus(body, network) == parsed.is_object());
        Check(DecodeNodeStatus(body, node) == parsed.is_object());
    }
    if (!parsed.is_discarded() && size <= static_cast<size_t>(kMaxJsonDepth) && parsed.is_array()) {
        size_t objects = 0;
        for (const auto& element : parsed)
            objects += element.is_object() ? 1 : 0;
        std::vector<NetworkStatusDto> all;
        Check(DecodeNetworkList(body, all) && all.size() == objects);
    }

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
