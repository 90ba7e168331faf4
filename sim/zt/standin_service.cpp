#include "sim/zt/standin_service.h"

#include <chrono>
#include <cstdio>

using nlohmann::json;

StandinService::StandinService(Scenario scenario, std::string controllerHex, uint64_t planetWorldId, int port)
    : scenario_(std::move(scenario))
    , controllerHex_(std::move(controllerHex))
    , planetWorldId_(planetWorldId)
    , port_(port)
{
    for (const ScenarioNetwork& network : scenario_.networks) {
        if (network.joinedAtStart) {
            Joined joined {network};
            joined.polls = network.requestingPolls + network.deniedPolls; // already settled
            joined_[network.id] = joined;
        }
    }
}

json StandinService::nodeStatus()
{
    std::lock_guard lock(mutex_);
    uint64_t clock = scenario_.clock != 0
        ? scenario_.clock
        : static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    return json {
        {"address", scenario_.nodeAddress},
        {"clock", clock},
        {"config",
         {{"settings",
           {{"allowTcpFallbackRelay", true},
            {"portMappingEnabled", true},
            {"primaryPort", 9993},
            {"softwareUpdate", "disable"}}}}},
        {"online", scenario_.online},
        {"planetWorldId", planetWorldId_},
        {"planetWorldTimestamp", 1567191349589ull},
        {"publicIdentity", scenario_.nodeAddress + ":0:" + std::string(128, 'a')},
        {"tcpFallbackActive", false},
        {"version", scenario_.version},
        {"versionBuild", 0},
        {"versionMajor", 1},
        {"versionMinor", 10},
        {"versionRev", 6},
    };
}

ScenarioNetwork StandinService::configFor(const std::string& id) const
{
    for (const ScenarioNetwork& network : scenario_.networks)
        if (network.id == id)
            return network;
    ScenarioNetwork unknown;
    unknown.id = id;
    unknown.name = "";
    unknown.requestingPolls = scenario_.unknownRequestingPolls;
    unknown.status = scenario_.unknownNetworkStatus;
    unknown.assignedAddresses.clear();
    return unknown;
}

std::string StandinService::currentStatus(const Joined& network) const
{
    if (network.polls < network.config.requestingPolls)
        return "REQUESTING_CONFIGURATION";
    if (network.polls < network.config.requestingPolls + network.config.deniedPolls)
        return "ACCESS_DENIED";
    return network.config.status;
}

json StandinService::networkObject(const Joined& network) const
{
    std::string status = currentStatus(network);
    bool up = status == "OK";
    const std::string& id = network.config.id;
    char mac[32];
    std::snprintf(mac, sizeof mac, "da:%c%c:%c%c:%c%c:%c%c:%c%c", id[6], id[7], id[8], id[9], id[10], id[11], id[12],
                  id[13], id[14], id[15]);
    json routes = json::array();
    json addresses = json::array();
    if (up) {
        for (const std::string& address : network.config.assignedAddresses) {
            addresses.push_back(address);
            routes.push_back({{"flags", 0}, {"metric", 0}, {"target", address}, {"via", nullptr}});
        }
    }
    return json {
        {"allowDNS", network.allowDNS},
        {"allowDefault", network.allowDefault},
        {"allowGlobal", network.allowGlobal},
        {"allowManaged", network.allowManaged},
        {"assignedAddresses", addresses},
        {"bridge", false},
        {"broadcastEnabled", up},
        {"dns", {{"domain", ""}, {"servers", json::array()}}},
        {"id", id},
        {"mac", mac},
        {"mtu", 2800},
        {"multicastSubscriptions", json::array()},
        {"name", up ? network.config.name : ""},
        {"netconfRevision", up ? 3 : 0},
        {"nwid", id},
        {"portDeviceName", "zt" + id.substr(8)},
        {"portError", status == "PORT_ERROR" ? -1 : 0},
        {"routes", routes},
        {"status", status},
        {"type", up ? network.config.type : "PRIVATE"},
    };
}

json StandinService::listNetworks()
{
    std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [id, network] : joined_)
        list.push_back(networkObject(network));
    return list;
}

bool StandinService::networkStatus(const std::string& id, json& answer)
{
    std::lock_guard lock(mutex_);
    auto it = joined_.find(id);
    if (it == joined_.end())
        return false;
    answer = networkObject(it->second);
    ++it->second.polls;
    return true;
}

json StandinService::join(const std::string& id, const json& flags)
{
    std::lock_guard lock(mutex_);
    auto it = joined_.find(id);
    if (it == joined_.end())
        it = joined_.emplace(id, Joined {configFor(id)}).first;
    Joined& network = it->second;
    auto flag = [&](const char* key, bool& into) {
        if (flags.is_object() && flags.contains(key) && flags[key].is_boolean())
            into = flags[key].get<bool>();
    };
    flag("allowManaged", network.allowManaged);
    flag("allowGlobal", network.allowGlobal);
    flag("allowDefault", network.allowDefault);
    flag("allowDNS", network.allowDNS);
    return networkObject(network);
}

bool StandinService::leave(const std::string& id)
{
    std::lock_guard lock(mutex_);
    return joined_.erase(id) > 0;
}
