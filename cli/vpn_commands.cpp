#include "cli/rdiag_commands.h"

#include <cstdio>

bool IsVpnCommand(const std::string& command)
{
    for (const char* name : {"status", "networks", "join", "status-of", "wait", "leave", "leave-all", "expand"})
        if (command == name)
            return true;
    return false;
}

int RunVpnCommand(const std::string& command, const std::vector<std::string>&, const RdiagGlobalOptions&)
{
    std::fprintf(stderr, "rdiag %s: not built yet\n", command.c_str());
    return 1;
}
