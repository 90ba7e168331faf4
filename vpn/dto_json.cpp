/*
 * Turns JSON bodies into the service records and back. Each decoder parses the body, checks the
 * kind of its root and fills a local record through the typed readers; only a complete success is
 * moved to the caller, so a failure halfway changes nothing. Single networks and lists share
 * ReadNetwork and NetworkObject, which keeps both forms alike. The encoders write an empty field
 * as null, which the readers turn back into an empty field.
 */
#include "vpn/dto_json.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// Each reader: true when the key is absent or null (field empty) or holds the right type.
bool ReadString(const ordered_json& object, const char* key, std::optional<std::string>& field)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        field.reset();
        return true;
    }
    if (!it->is_string())
        return false;
    field = it->get<std::string>();
    return true;
}

// Only JSON true and false pass; 0, 1 or the text "true" fail the decoding.
bool ReadBool(const ordered_json& object, const char* key, std::optional<bool>& field)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        field.reset();
        return true;
    }
    if (!it->is_boolean())
        return false;
    field = it->get<bool>();
    return true;
}

// Takes whole numbers from 0 up to the largest 64-bit value. A fraction such as 5.0 is refused,
// and so is 18446744073709551616, one too many for 64 bits, because the parser stores it as
// floating point.
bool ReadUInt64(const ordered_json& object, const char* key, std::optional<uint64_t>& field)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        field.reset();
        return true;
    }
    if (it->is_number_unsigned()) {
        field = it->get<uint64_t>();
        return true;
    }
    // The parser stores a number written with a minus sign as signed, so -5 arrives here and is
    // refused, while -0 is accepted as 0.
    if (it->is_number_integer() && it->get<int64_t>() >= 0) {
        field = static_cast<uint64_t>(it->get<int64_t>());
        return true;
    }
    return false;
}

// A null element keeps its place as an empty item: ["a", null] gives two items, the second empty.
// An element of any other type than string or null fails the whole list, and the field then keeps
// its former value.
bool ReadStringVector(const ordered_json& object, const char* key,
                      std::optional<std::vector<std::optional<std::string>>>& field)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        field.reset();
        return true;
    }
    if (!it->is_array())
        return false;
    std::vector<std::optional<std::string>> items;
    items.reserve(it->size());
    for (const ordered_json& item : *it) {
        if (item.is_null())
            items.emplace_back();
        else if (item.is_string())
            items.emplace_back(item.get<std::string>());
        else
            return false;
    }
    field = std::move(items);
    return true;
}

bool ReadNetwork(const ordered_json& object, NetworkStatusDto& record)
{
    // Needed because find on a value that is not an object reports every key as absent: without
    // this check the number 7 would decode to a record with all fields empty.
    if (!object.is_object())
        return false;
    NetworkStatusDto decoded;
    if (!ReadStringVector(object, "assignedAddresses", decoded.assignedAddresses)
        || !ReadString(object, "id", decoded.id) || !ReadString(object, "name", decoded.name)
        || !ReadString(object, "status", decoded.status))
        return false;
    record = std::move(decoded);
    return true;
}

// An empty body, or text left over after the value, is a parse error too. Callers have to test
// is_discarded or the value's type before reading from it.
ordered_json Parse(const std::string& body)
{
    // No exceptions: a parse error gives a discarded value.
    return ordered_json::parse(body, nullptr, false);
}

template <typename T> ordered_json Optional(const std::optional<T>& value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json NetworkObject(const NetworkStatusDto& record)
{
    // An absent list is written as null and a present but empty one as [], so the difference
    // survives encoding and decoding.
    ordered_json addresses = nullptr;
    if (record.assignedAddresses) {
        addresses = ordered_json::array();
        for (const auto& address : *record.assignedAddresses)
            addresses.push_back(Optional(address));
    }
    ordered_json object = ordered_json::object();
    // ordered_json keeps the order of insertion, so the order of these assignments is the order of
    // the keys in the text.
    object["assignedAddresses"] = addresses;
    object["id"] = Optional(record.id);
    object["name"] = Optional(record.name);
    object["status"] = Optional(record.status);
    return object;
}

// Service texts are UTF-8 but may not be valid; replace bad bytes rather than throw.
std::string Dump(const ordered_json& value)
{
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

} // namespace

bool DecodeNodeStatus(const std::string& body, NodeStatusDto& record)
{
    ordered_json root = Parse(body);
    if (root.is_discarded() || !root.is_object())
        return false;
    NodeStatusDto decoded;
    if (!ReadString(root, "address", decoded.address) || !ReadUInt64(root, "clock", decoded.clock)
        || !ReadBool(root, "online", decoded.online))
        return false;
    record = std::move(decoded);
    return true;
}

bool DecodeNetworkStatus(const std::string& body, NetworkStatusDto& record)
{
    ordered_json root = Parse(body);
    if (root.is_discarded())
        return false;
    return ReadNetwork(root, record);
}

// For [{"id":"a"}, 7, {"name":3}] one record is kept and two are counted as skipped. An empty
// array succeeds and empties records. When the body is no array at all, neither records nor
// *skipped is written.
bool DecodeNetworkList(const std::string& body, std::vector<NetworkStatusDto>& records, size_t* skipped)
{
    ordered_json root = Parse(body);
    if (root.is_discarded() || !root.is_array())
        return false;
    std::vector<NetworkStatusDto> decoded;
    decoded.reserve(root.size());
    size_t unreadable = 0;
    for (const ordered_json& element : root) {
        NetworkStatusDto record;
        if (ReadNetwork(element, record))
            decoded.push_back(std::move(record));
        else
            ++unreadable;
    }
    records = std::move(decoded);
    if (skipped != nullptr)
        *skipped = unreadable;
    return true;
}

// An empty object decodes successfully with all four fields empty, so a caller has to tell "not
// given" from false.
bool DecodeJoinNetworkRequest(const std::string& body, JoinNetworkRequestDto& record)
{
    ordered_json root = Parse(body);
    if (root.is_discarded() || !root.is_object())
        return false;
    JoinNetworkRequestDto decoded;
    if (!ReadBool(root, "allowDNS", decoded.allowDNS) || !ReadBool(root, "allowDefault", decoded.allowDefault)
        || !ReadBool(root, "allowManaged", decoded.allowManaged) || !ReadBool(root, "allowGlobal", decoded.allowGlobal))
        return false;
    record = decoded;
    return true;
}

std::string EncodeJoinNetworkRequest(const JoinNetworkRequestDto& record)
{
    ordered_json object = ordered_json::object();
    object["allowDNS"] = Optional(record.allowDNS);
    object["allowDefault"] = Optional(record.allowDefault);
    object["allowManaged"] = Optional(record.allowManaged);
    object["allowGlobal"] = Optional(record.allowGlobal);
    return Dump(object);
}

std::string EncodeNodeStatus(const NodeStatusDto& record)
{
    ordered_json object = ordered_json::object();
    object["address"] = Optional(record.address);
    object["clock"] = Optional(record.clock);
    object["online"] = Optional(record.online);
    return Dump(object);
}

// Goes through the same object builder as the list, so a field added there appears in both.
std::string EncodeNetworkStatus(const NetworkStatusDto& record)
{
    return Dump(NetworkObject(record));
}

std::string EncodeNetworkList(const std::vector<NetworkStatusDto>& records)
{
    ordered_json list = ordered_json::array();
    for (const NetworkStatusDto& record : records)
        list.push_back(NetworkObject(record));
    return Dump(list);
}
