#include "cli/rdiag_commands.h"

#include <cstdio>

int RunChatCommand(const std::vector<std::string>&, const RdiagGlobalOptions&)
{
    std::fprintf(stderr, "rdiag chat: not built yet\n");
    return 1;
}
