// rdiag's network commands, on the program's own network operations.
#include "cli/rdiag_commands.h"

#include <cstdio>
#include <cstdlib>

#include "cli/display_text.h"
#include "platform/thread.h"
#include "vpn/dto_json.h"
#include "vpn/zt_network_manager.h"
#include "vpn/zt_status_codes.h"

namespace {

// wait gives up after this many polls (one a second) when the status never settles.
constexpr int kMaxWaitPolls = 300;

// A refused network number is a usage error (2); every other failure exits 1.
int Failed(const std::string& command, int code, const std::string& detail = {})
{
    std::fprintf(stderr, "rdiag %s: %s\n", command.c_str(), EscapeForDisplay(DescribeStatus(code, detail)).c_str());
    return code == kZtStatusBadNetworkNumber ? 2 : 1;
}

int Failed(const std::string& command, int code, const ZTNetworkManager& manager)
{
    return Failed(command, code, manager.lastFailureReason());
}

int BadUsage(const std::string& command, const char* expected)
{
    std::fprintf(stderr, "usage: rdiag [--home DIR] [--port N] [-j] %s %s\n", command.c_str(), expected);
    return 2;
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
    for (const auto& address : *network.assignedAddresses)
        joined += (joined.empty() ? "" : ",") + Text(address);
    return joined.empty() ? "-" : joined;
}

void PrintNetwork(const NetworkStatusDto& network, bool json)
{
    if (json)
        std::printf("%s\n", EncodeNetworkStatus(network).c_str());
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
        int code = manager.networkStatus(network, record);
        if (code != 200)
            return Failed(command, code, manager);
        const std::string status = Text(record.status);
        if (status == "OK") {
            if (json) {
                PrintNetwork(record, true);
            } else if (record.assignedAddresses) {
                for (const auto& address : *record.assignedAddresses)
                    std::printf("%s\n", Text(address).c_str());
            }
            return 0;
        }
        if (status == "NOT_FOUND") {
            std::fprintf(stderr, "rdiag %s: the network was not found\n", command.c_str());
            return 1;
        }
        if (status == "ACCESS_DENIED" && !deniedShown) {
            std::fprintf(stderr, "rdiag %s: access denied, waiting for the network's administrator\n", command.c_str());
            deniedShown = true;
        }
    }
    std::fprintf(stderr, "rdiag %s: no settled status after %d polls\n", command.c_str(), kMaxWaitPolls);
    return 1;
}

} // namespace

bool IsVpnCommand(const std::string& command)
{
    for (const char* name : {"status", "networks", "join", "status-of", "wait", "leave", "leave-all", "expand"})
        if (command == name)
            return true;
    return false;
}

int RunVpnCommand(const std::string& command, const std::vector<std::string>& args, const RdiagGlobalOptions& options)
{
    const std::string planetPath = options.home + "/planet";
    const bool takesOne
        = command == "join" || command == "status-of" || command == "wait" || command == "leave" || command == "expand";
    if (takesOne && args.size() != 1)
        return BadUsage(command, command == "leave" ? "ID" : command == "expand" ? "NUMBER" : "NUMBER-OR-ID");
    if (!takesOne && !args.empty())
        return BadUsage(command, "");

    if (command == "expand") {
        if (args[0].size() != 8)
            return BadUsage(command, "NUMBER (eight characters)");
        if (!ZTNetworkManager::IsNetworkNumber(args[0]))
            return Failed(command, kZtStatusBadNetworkNumber, "\"" + args[0] + "\"");
        std::string id = ZTNetworkManager::expandNetworkId(args[0], planetPath);
        if (id.empty())
            return Failed(command, 404, "no usable planet file at " + planetPath);
        std::printf("%s\n", id.c_str());
        return 0;
    }

    ZTNetworkManager manager(options.home + "/authtoken.secret", planetPath, options.port);
    if (command == "status") {
        NodeStatusDto node;
        int code = manager.getNodeStatus(node);
        if (code != 200)
            return Failed(command, code, manager);
        if (options.json)
            std::printf("%s\n", EncodeNodeStatus(node).c_str());
        else
            std::printf("address %s online %s\n", Text(node.address).c_str(),
                        node.online ? (*node.online ? "true" : "false") : "(null)");
        return 0;
    }
    if (command == "networks" || command == "leave-all") {
        std::vector<NetworkStatusDto> networks;
        int code = manager.listNetworks(networks);
        if (code != 200)
            return Failed(command, code, manager);
        if (command == "networks") {
            if (options.json)
                std::printf("%s\n", EncodeNetworkList(networks).c_str());
            else
                for (const NetworkStatusDto& network : networks)
                    PrintNetwork(network, false);
            return 0;
        }
        int result = 0;
        for (const NetworkStatusDto& network : networks) {
            if (!network.id)
                continue;
            int left = manager.leaveNetwork(*network.id);
            if (left != 200)
                result = Failed(command + " " + EscapeForDisplay(*network.id), left, manager);
            else
                std::printf("left %s\n", EscapeForDisplay(*network.id).c_str());
        }
        return result;
    }
    if (command == "join") {
        int code = manager.joinNetwork(args[0]);
        if (code != 200)
            return Failed(command, code, manager);
        std::printf("joined %s\n", ZTNetworkManager::expandNetworkId(args[0], planetPath).c_str());
        return 0;
    }
    if (command == "status-of") {
        NetworkStatusDto network;
        int code = manager.networkStatus(args[0], network);
        if (code != 200)
            return Failed(command, code, manager);
        PrintNetwork(network, options.json);
        return 0;
    }
    if (command == "wait")
        return Wait(manager, command, args[0], options.json);
    // leave
    int code = manager.leaveNetwork(args[0]);
    if (code != 200)
        return Failed(command, code, manager);
    std::printf("left %s\n", args[0].c_str());
    return 0;
}
