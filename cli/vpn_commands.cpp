// rdiag's network commands, on the program's own network operations.
#include "cli/rdiag_commands.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "display_text/display_text.h"
#include "platform/thread.h"
#include "vpn/dto_json.h"
#include "vpn/network_addresses.h"
#include "vpn/zt_network_manager.h"
#include "vpn/zt_status_codes.h"

namespace {

// wait gives up after this many polls (one a second) when the status never settles.
constexpr int kMaxWaitPolls = 300;
// leave-all gives up after this long, whatever the service does.
constexpr std::chrono::milliseconds kLeaveAllBudget {10000};

using nlohmann::ordered_json;

// A refused network number is a usage error (2); every other failure exits 1.
int Failed(const std::string& command, const ZtOutcome& outcome)
{
    std::fprintf(stderr, "rdiag %s: %s\n", command.c_str(), EscapeForDisplay(DescribeStatus(outcome)).c_str());
    return outcome.failure == ZtFailure::kBadNetworkNumber ? 2 : 1;
}

// One JSON document on its own line, with the controls a terminal would act on escaped.
void PrintJsonText(const std::string& json)
{
    std::printf("%s\n", EscapeJsonForDisplay(json).c_str());
}

// The same for a document of our own; invalid UTF-8 from the service is replaced, not thrown on.
void PrintJson(const ordered_json& document)
{
    PrintJsonText(document.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The network ID an operand names: a network number expanded with the planet file, an ID as it
// is (in lower case); empty when the number cannot be expanded.
std::string NetworkIdOf(const std::string& operand, const std::string& planetPath)
{
    return ZTNetworkManager::IsNetworkNumber(operand) ? ZTNetworkManager::expandNetworkId(operand, planetPath)
                                                      : Lower(operand);
}

int NotExpanded(const std::string& command, const std::string& number, const std::string& planetPath)
{
    return Failed(command,
                  ZtOutcome::Failed(ZtFailure::kNoPlanet, planetPath,
                                    "no usable planet file at " + planetPath + " to expand " + number));
}

// A text field of the service's answer, escaped for the terminal.
std::string Text(const std::optional<std::string>& value)
{
    return value ? EscapeForDisplay(*value) : "(null)";
}

std::string Addresses(const NetworkStatusDto& network)
{
    if (!network.assignedAddresses)
        return "(null)";
    std::string joined;
    for (const auto& address : *network.assignedAddresses) {
        if (!joined.empty())
            joined += ',';
        joined += Text(address);
    }
    return joined.empty() ? "-" : joined;
}

void PrintNetwork(const NetworkStatusDto& network, bool json)
{
    if (json)
        PrintJsonText(EncodeNetworkStatus(network));
    else
        std::printf("%s %s %s %s\n", Text(network.id).c_str(), Text(network.status).c_str(), Addresses(network).c_str(),
                    Text(network.name).c_str());
}

int Wait(ZTNetworkManager& manager, const std::string& command, const std::string& network, bool json)
{
    bool deniedShown = false;
    for (int poll = 0; poll < kMaxWaitPolls; ++poll) {
        if (poll > 0)
            Sleep(1000);
        NetworkStatusDto record;
        if (const ZtOutcome read = manager.networkStatus(network, record); !read.Ok())
            return Failed(command, read);
        if (record.state == NetworkState::kOk) {
            // The window's rule: "OK" without an address is no connection.
            std::vector<std::string> addresses;
            if (const ZtOutcome usable = UsableAddresses(record, addresses); !usable.Ok())
                return Failed(command, usable);
            if (json) {
                // Only what is an address: the record as the window would use it.
                record.assignedAddresses.emplace(addresses.begin(), addresses.end());
                PrintNetwork(record, true);
            } else {
                for (const std::string& address : addresses)
                    std::printf("%s\n", EscapeForDisplay(address).c_str());
            }
            return 0;
        }
        if (record.state == NetworkState::kNotFound) {
            std::fprintf(stderr, "rdiag %s: the network was not found\n", command.c_str());
            return 1;
        }
        if (record.state == NetworkState::kAccessDenied && !deniedShown) {
            std::fprintf(stderr, "rdiag %s: access denied, waiting for the network's administrator\n", command.c_str());
            deniedShown = true;
        }
    }
    std::fprintf(stderr, "rdiag %s: no settled status after %d polls\n", command.c_str(), kMaxWaitPolls);
    return 1;
}

} // namespace

int RunVpnCommand(const std::string& command, const std::vector<std::string>& args, const RdiagGlobalOptions& options)
{
    const std::string planetPath = options.home + "/planet";
    const std::string operand = args.empty() ? std::string() : args.front();

    if (command == "expand") {
        const std::string id = ZTNetworkManager::expandNetworkId(operand, planetPath);
        if (id.empty())
            return NotExpanded(command, operand, planetPath);
        if (options.json)
            PrintJson({{"number", operand}, {"id", id}});
        else
            std::printf("%s\n", id.c_str());
        return 0;
    }

    // Without --port, the port the service wrote in its home (9993 when it wrote none); without a
    // readable token file there, the user's own copy.
    ZTNetworkManager manager(options.home + "/authtoken.secret", planetPath,
                             options.port.value_or(ZTNetworkManager::kPortFromFile), ZTNetworkManager::kDefaultDeadline,
                             ZTNetworkManager::DefaultUserTokenPath(), options.home + "/zerotier-one.port");
    if (command == "status") {
        NodeStatusDto node;
        if (const ZtOutcome read = manager.getNodeStatus(node); !read.Ok())
            return Failed(command, read);
        if (options.json)
            PrintJsonText(EncodeNodeStatus(node));
        else
            std::printf("address %s online %s\n", Text(node.address).c_str(),
                        node.online ? (*node.online ? "true" : "false") : "(null)");
        return 0;
    }
    if (command == "networks" || command == "leave-all") {
        std::vector<NetworkStatusDto> networks;
        if (const ZtOutcome listed = manager.listNetworks(networks); !listed.Ok())
            return Failed(command, listed);
        if (command == "networks") {
            if (options.json)
                PrintJsonText(EncodeNetworkList(networks));
            else
                for (const NetworkStatusDto& network : networks)
                    PrintNetwork(network, false);
            return 0;
        }
        // The program's rule: only the diagnosis controller's networks; the others stay joined.
        std::vector<std::string> leftIds;
        const ZtOutcome leaving = manager.LeaveDiagnosisNetworks(kLeaveAllBudget, {}, &leftIds);
        ordered_json left = ordered_json::array(), failed = ordered_json::array();
        for (const std::string& id : leftIds) {
            left.push_back(id);
            if (!options.json)
                std::printf("left %s\n", EscapeForDisplay(id).c_str());
        }
        int result = 0;
        if (!leaving.Ok()) {
            result = Failed(command, leaving);
            failed.push_back({{"status", OutcomeCode(leaving)}, {"reason", DescribeStatus(leaving)}});
        }
        if (options.json)
            PrintJson({{"left", left}, {"failed", failed}});
        return result;
    }
    const std::string id = NetworkIdOf(operand, planetPath);
    if (id.empty())
        return NotExpanded(command, operand, planetPath);
    if (command == "join") {
        if (const ZtOutcome joined = manager.joinNetwork(id); !joined.Ok())
            return Failed(command, joined);
        if (options.json)
            PrintJson({{"id", id}, {"joined", true}});
        else
            std::printf("joined %s\n", id.c_str());
        return 0;
    }
    if (command == "status-of") {
        NetworkStatusDto network;
        if (const ZtOutcome read = manager.networkStatus(id, network); !read.Ok())
            return Failed(command, read);
        PrintNetwork(network, options.json);
        return 0;
    }
    if (command == "wait")
        return Wait(manager, command, id, options.json);
    // leave: the same operand as join, a number or an ID
    if (const ZtOutcome left = manager.leaveNetwork(id); !left.Ok())
        return Failed(command, left);
    if (options.json)
        PrintJson({{"id", id}, {"left", true}});
    else
        std::printf("left %s\n", id.c_str());
    return 0;
}
