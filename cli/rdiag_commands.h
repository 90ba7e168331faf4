#pragma once
// The command groups of `rdiag`, called after the command line has been parsed and checked (see
// rdiag_main.cpp). Each returns the process exit status: 0 success, 1 a failed operation (with a
// message on standard error), 2 bad usage.

#include <optional>
#include <string>
#include <vector>

#include "platform/service_home.h"

struct RdiagGlobalOptions
{
    std::string home = ZeroTierServiceFolder(); // --home DIR: the service's token and planet folder
    std::optional<int> port; // --port N; the network operations' default when absent
    bool json = false; // -j: one JSON document per answer on standard output
};

// status | networks | join | status-of | wait | leave | leave-all | expand. args holds the
// command's operands (one network number or ID, or none), already checked for their form.
int RunVpnCommand(const std::string& command, const std::vector<std::string>& args, const RdiagGlobalOptions& options);

// discover ADDR/PREFIX... [--route A/PREFIX]... [--wait SECONDS]: routes are the network's managed
// route targets; passes are repeated until one hears an interface or waitSeconds have passed (0:
// one pass).
int RunDiscoverCommand(const std::vector<std::string>& ownAddresses, const std::vector<std::string>& routes,
                       int waitSeconds, const RdiagGlobalOptions& options);

struct ChatCommandOptions
{
    std::string local; // --local ADDR: this PC's IPv4 address
    std::string peer; // --peer ADDR: the peer's IPv4 address
    std::string label = "rdiag"; // --label TEXT: the sender label of own messages
    long waitMs = 0; // --wait MS: how long to keep listening after the end of input
};

// A label the chat can send (at most the chat's limit of UTF-16 units).
bool IsChatLabel(const std::string& label);

// chat: a terminal chat with one peer.
int RunChatCommand(const ChatCommandOptions& chat, const RdiagGlobalOptions& options);
