#include "vpn/dto_json.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// Each reader fills its field from the key when the value has the field's type; otherwise (absent,
// null, another type) the field is empty.
void ReadString(const ordered_json& object, const char* key, std::optional<std::string>& field)
{
    field.reset();
    if (auto it = object.find(key); it != object.end() && it->is_string())
        field = it->get<std::string>();
}

void ReadBool(const ordered_json& object, const char* key, std::optional<bool>& field)
{
    field.reset();
    if (auto it = object.find(key); it != object.end() && it->is_boolean())
        field = it->get<bool>();
}

void ReadUInt64(const ordered_json& object, const char* key, std::optional<uint64_t>& field)
{
    field.reset();
    auto it = object.find(key);
    if (it == object.end())
        return;
    if (it->is_number_unsigned())
        field = it->get<uint64_t>();
    else if (it->is_number_integer() && it->get<int64_t>() >= 0)
        field = static_cast<uint64_t>(it->get<int64_t>());
}

void ReadStringVector(const ordered_json& object, const char* key,
                      std::optional<std::vector<std::optional<std::string>>>& field)
{
    field.reset();
    auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return;
    std::vector<std::optional<std::string>> items;
    items.reserve(it->size());
    for (const ordered_json& item : *it)
        items.push_back(item.is_string() ? std::optional<std::string>(item.get<std::string>()) : std::nullopt);
    field = std::move(items);
}

void ReadRoutes(const ordered_json& object, const char* key, std::optional<std::vector<ManagedRouteDto>>& field)
{
    field.reset();
    auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return;
    std::vector<ManagedRouteDto> routes;
    routes.reserve(it->size());
    for (const ordered_json& item : *it) {
        ManagedRouteDto route;
        if (item.is_object())
            ReadString(item, "target", route.target);
        routes.push_back(std::move(route));
    }
    field = std::move(routes);
}

} // namespace

NetworkState NetworkStateOf(const std::optional<std::string>& status)
{
    if (!status)
        return NetworkState::kAbsent;
    static const struct
    {
        const char* word;
        NetworkState state;
    } kWords[] = {
        {"REQUESTING_CONFIGURATION", NetworkState::kRequestingConfiguration},
        {"OK", NetworkState::kOk},
        {"ACCESS_DENIED", NetworkState::kAccessDenied},
        {"NOT_FOUND", NetworkState::kNotFound},
        {"PORT_ERROR", NetworkState::kPortError},
        {"CLIENT_TOO_OLD", NetworkState::kClientTooOld},
        {"AUTHENTICATION_REQUIRED", NetworkState::kAuthenticationRequired},
    };
    for (const auto& word : kWords)
        if (*status == word.word)
            return word.state;
    return NetworkState::kOther;
}

namespace {

// False when the value is not an object: then it is no network record at all.
bool ReadNetwork(const ordered_json& object, NetworkStatusDto& record)
{
    if (!object.is_object())
        return false;
    NetworkStatusDto decoded;
    ReadStringVector(object, "assignedAddresses", decoded.assignedAddresses);
    ReadString(object, "id", decoded.id);
    ReadString(object, "name", decoded.name);
    ReadString(object, "status", decoded.status);
    decoded.state = NetworkStateOf(decoded.status);
    ReadRoutes(object, "routes", decoded.routes);
    ReadString(object, "portDeviceName", decoded.portDeviceName);
    record = std::move(decoded);
    return true;
}

// False when arrays and objects in text, read as JSON, nest deeper than kMaxJsonDepth (brackets
// inside strings do not count); a linear scan without allocation, stopped at the first level too
// deep.
bool NestsWithinLimit(const std::string& text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

ordered_json Parse(const std::string& body)
{
    if (!NestsWithinLimit(body))
        return ordered_json(ordered_json::value_t::discarded);
    // No exceptions: a parse error gives a discarded value.
    return ordered_json::parse(body, nullptr, false);
}

template <typename T> ordered_json Optional(const std::optional<T>& value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json NetworkObject(const NetworkStatusDto& record)
{
    ordered_json addresses = nullptr;
    if (record.assignedAddresses) {
        addresses = ordered_json::array();
        for (const auto& address : *record.assignedAddresses)
            addresses.push_back(Optional(address));
    }
    ordered_json routes = nullptr;
    if (record.routes) {
        routes = ordered_json::array();
        for (const ManagedRouteDto& route : *record.routes)
            routes.push_back({{"target", Optional(route.target)}});
    }
    ordered_json object = ordered_json::object();
    object["assignedAddresses"] = addresses;
    object["id"] = Optional(record.id);
    object["name"] = Optional(record.name);
    object["status"] = Optional(record.status);
    object["routes"] = routes;
    object["portDeviceName"] = Optional(record.portDeviceName);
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
    if (!root.is_object())
        return false;
    NodeStatusDto decoded;
    ReadString(root, "address", decoded.address);
    ReadUInt64(root, "clock", decoded.clock);
    ReadBool(root, "online", decoded.online);
    record = std::move(decoded);
    return true;
}

bool DecodeNetworkStatus(const std::string& body, NetworkStatusDto& record)
{
    return ReadNetwork(Parse(body), record);
}

bool DecodeNetworkList(const std::string& body, std::vector<NetworkStatusDto>& records, size_t* skipped)
{
    ordered_json root = Parse(body);
    if (!root.is_array())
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

bool DecodeJoinNetworkRequest(const std::string& body, JoinNetworkRequestDto& record)
{
    ordered_json root = Parse(body);
    if (!root.is_object())
        return false;
    JoinNetworkRequestDto decoded;
    ReadBool(root, "allowDNS", decoded.allowDNS);
    ReadBool(root, "allowDefault", decoded.allowDefault);
    ReadBool(root, "allowManaged", decoded.allowManaged);
    ReadBool(root, "allowGlobal", decoded.allowGlobal);
    record = decoded;
    return true;
}

bool DecodeLeaveNetworkResult(const std::string& body, LeaveNetworkResultDto& record)
{
    ordered_json root = Parse(body);
    if (!root.is_object())
        return false;
    LeaveNetworkResultDto decoded;
    ReadBool(root, "result", decoded.result);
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

std::string EncodeLeaveNetworkResult(const LeaveNetworkResultDto& record)
{
    ordered_json object = ordered_json::object();
    object["result"] = Optional(record.result);
    return Dump(object);
}
