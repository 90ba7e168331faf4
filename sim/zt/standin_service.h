#pragma once
// The stand-in's service state: the node, the networks joined with the progress of each, and the
// controller's word on this node's membership. Progress is counted in polls, or driven by time
// as the real service's is (a scenario network with any of the time keys). Joined networks are
// kept in the home's networks.d/ as the service keeps them, so that a restart finds them again.
// Thread-safe: the HTTP server calls it from its worker threads; one mutex guards everything.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/zt/standin_scenario.h"

class StandinService
{
public:
    using Clock = std::chrono::steady_clock;

    // home: where networks.d/ is kept (empty: not kept).
    StandinService(Scenario scenario, std::string controllerHex, uint64_t planetWorldId, int port,
                   std::string home = {});

    nlohmann::json NodeStatus();
    nlohmann::json listNetworks();
    // GET of one network: advances its poll progress; false when not joined.
    bool networkStatus(const std::string& id, nlohmann::json& answer);
    // POST: joins (or updates the flags of) the network and gives its object.
    nlohmann::json Join(const std::string& id, const nlohmann::json& flags);
    // DELETE: true when the network was joined.
    bool Leave(const std::string& id);
    // The controller's call: authorises (or takes back) this node in network id.
    nlohmann::json Authorise(const std::string& id, bool authorised);

private:
    struct Member
    {
        bool authorised = false;
        std::optional<Clock::time_point> authorisedAt; // when a control call authorised it
        std::optional<Clock::time_point> deauthorisedAt; // when a control call took it back
        bool wasUp = false; // the network was OK when it was taken back
    };
    struct Joined
    {
        ScenarioNetwork config;
        int polls = 0;
        Clock::time_point joinedAt;
        std::string mac;
        std::string device;
        bool allowManaged = true, allowGlobal = false, allowDefault = false, allowDNS = false;
    };
    std::string CurrentStatus(const Joined& network);
    nlohmann::json NetworkObject(const Joined& network);
    ScenarioNetwork ConfigFor(const std::string& id) const;
    Joined NewJoined(const std::string& id);
    Member& MemberFor(const ScenarioNetwork& config);
    void Keep(const std::string& id, bool joined) const;
    bool RestoreKept();

    std::mutex mutex_;
    Scenario scenario_;
    std::string controllerHex_;
    uint64_t planetWorldId_;
    int port_;
    std::string home_;
    Clock::time_point startedAt_;
    std::map<std::string, Joined> joined_;
    std::map<std::string, Member> members_;
};
