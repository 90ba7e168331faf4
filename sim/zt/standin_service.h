#pragma once
// The stand-in's service state: the node and the networks joined, with the poll progress of each.
// Thread-safe: the HTTP server calls it from its worker threads; one mutex guards everything.

#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/zt/standin_scenario.h"

class StandinService
{
public:
    StandinService(Scenario scenario, std::string controllerHex, uint64_t planetWorldId, int port);

    nlohmann::json nodeStatus();
    nlohmann::json listNetworks();
    // GET of one network: advances its poll progress; false when not joined.
    bool networkStatus(const std::string& id, nlohmann::json& answer);
    // POST: joins (or updates the flags of) the network and gives its object.
    nlohmann::json join(const std::string& id, const nlohmann::json& flags);
    // DELETE: true when the network was joined.
    bool leave(const std::string& id);

private:
    struct Joined
    {
        ScenarioNetwork config;
        int polls = 0;
        bool allowManaged = true, allowGlobal = false, allowDefault = false, allowDNS = false;
    };
    std::string currentStatus(const Joined& network) const;
    nlohmann::json networkObject(const Joined& network) const;
    ScenarioNetwork configFor(const std::string& id) const;

    std::mutex mutex_;
    Scenario scenario_;
    std::string controllerHex_;
    uint64_t planetWorldId_;
    int port_;
    std::map<std::string, Joined> joined_;
};
