#pragma once
// The command groups of `rdiag`. Each takes the arguments after the command name and returns the
// process exit status: 0 success, 1 a failed operation, 2 bad usage.

#include <string>
#include <vector>

#include "platform/service_home.h"

struct RdiagGlobalOptions
{
    std::string home = ZeroTierServiceFolder(); // --home DIR: the service's token and planet folder
    int port = 9993; // --port N
    bool json = false; // -j
};

// status | networks | join | status-of | wait | leave | leave-all | expand
int RunVpnCommand(const std::string& command, const std::vector<std::string>& args, const RdiagGlobalOptions& options);
bool IsVpnCommand(const std::string& command);

// discover ADDR/PREFIX...
int RunDiscoverCommand(const std::vector<std::string>& args, const RdiagGlobalOptions& options);

// chat --local ADDR --peer ADDR [--label TEXT]
int RunChatCommand(const std::vector<std::string>& args, const RdiagGlobalOptions& options);
