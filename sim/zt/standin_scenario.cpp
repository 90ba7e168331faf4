#include "sim/zt/standin_scenario.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

using nlohmann::json;

// Upper-case digits pass too; LoadScenario lowers the id before asking. The cast matters because
// isxdigit is undefined for negative char values.
bool IsNetworkIdText(const std::string& text)
{
    if (text.size() != 16)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Leaves the default in place when the key is absent or null. A value of the wrong type throws,
// which ends the load in LoadScenario's catch. Because contains is false for anything but an
// object, a "node" given as a number is passed over without an error.
template <typename T> void Take(const json& object, const char* key, T& into)
{
    if (object.contains(key) && !object[key].is_null())
        into = object[key].get<T>();
}

} // namespace

bool LoadScenario(const std::string& path, const std::string& controllerHex, Scenario& scenario, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read scenario " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        json root = json::parse(text.str());
        if (!root.is_object()) {
            error = "scenario must be a JSON object";
            return false;
        }
        if (root.contains("node")) {
            const json& node = root["node"];
            Take(node, "address", scenario.nodeAddress);
            Take(node, "online", scenario.online);
            Take(node, "version", scenario.version);
            Take(node, "clock", scenario.clock);
            Take(node, "onlineAfterMs", scenario.onlineAfterMs);
            Take(node, "keepNetworks", scenario.keepNetworks);
        }
        if (root.contains("unknownNetworks")) {
            Take(root["unknownNetworks"], "status", scenario.unknownNetworkStatus);
            Take(root["unknownNetworks"], "requestingPolls", scenario.unknownRequestingPolls);
            if (root["unknownNetworks"].contains("requestingMs"))
                scenario.unknownRequestingMs = root["unknownNetworks"]["requestingMs"].get<int>();
        }
        for (const json& item : root.value("networks", json::array())) {
            ScenarioNetwork network;
            Take(item, "number", network.number);
            Take(item, "id", network.id);
            Take(item, "name", network.name);
            Take(item, "requestingPolls", network.requestingPolls);
            Take(item, "deniedPolls", network.deniedPolls);
            Take(item, "status", network.status);
            Take(item, "assignedAddresses", network.assignedAddresses);
            Take(item, "type", network.type);
            Take(item, "joined", network.joinedAtStart);
            Take(item, "device", network.device);
            for (const char* key : {"requestingMs", "authorised", "deniedMs", "okAfterAuthoriseMs", "deauthorisedOkMs"})
                network.timed = network.timed || item.contains(key);
            Take(item, "requestingMs", network.requestingMs);
            Take(item, "authorised", network.authorised);
            Take(item, "deniedMs", network.deniedMs);
            Take(item, "okAfterAuthoriseMs", network.okAfterAuthoriseMs);
            Take(item, "deauthorisedOkMs", network.deauthorisedOkMs);
            if (!network.number.empty()) {
                if (network.number.size() != 8) {
                    error = "network number must have eight digits: " + network.number;
                    return false;
                }
                char suffix[8];
                std::snprintf(suffix, sizeof suffix, "%06lx", std::stoul(network.number) & 0xFFFFFFul);
                network.id = controllerHex + suffix;
            }
            network.id = Lower(network.id);
            if (!IsNetworkIdText(network.id)) {
                error = "network needs a number or a 16-digit id";
                return false;
            }
            scenario.networks.push_back(network);
        }
        for (const json& item : root.value("faults", json::array())) {
            ScenarioFault fault;
            Take(item, "method", fault.method);
            Take(item, "path", fault.path);
            Take(item, "skip", fault.skip);
            Take(item, "count", fault.count);
            if (item.contains("status"))
                fault.status = item["status"].get<int>();
            if (item.contains("body"))
                fault.body = item["body"].get<std::string>();
            if (item.contains("location"))
                fault.location = item["location"].get<std::string>();
            if (item.contains("raw"))
                fault.raw = item["raw"].get<std::string>();
            Take(item, "delayMs", fault.delayMs);
            Take(item, "hang", fault.hang);
            Take(item, "close", fault.close);
            Take(item, "notHttp", fault.notHttp);
            Take(item, "nonJson", fault.nonJson);
            Take(item, "jsonNull", fault.jsonNull);
            Take(item, "dripHeaders", fault.dripHeaders);
            Take(item, "dripBody", fault.dripBody);
            Take(item, "dripMs", fault.dripMs);
            Take(item, "endlessChunked", fault.endlessChunked);
            Take(item, "hugeBody", fault.hugeBody);
            Take(item, "hugeBodyUnannounced", fault.hugeBodyUnannounced);
            Take(item, "longStatusLine", fault.longStatusLine);
            Take(item, "endlessHeaders", fault.endlessHeaders);
            Take(item, "endlessHeaderLine", fault.endlessHeaderLine);
            Take(item, "badRecord", fault.badRecord);
            scenario.faults.push_back(fault);
        }
    } catch (const std::exception& e) {
        error = std::string("bad scenario: ") + e.what();
        return false;
    }
    return true;
}
