#include "cli/rdiag_commands.h"

#include <cstdio>

int RunDiscoverCommand(const std::vector<std::string>&, const RdiagGlobalOptions&)
{
    std::fprintf(stderr, "rdiag discover: not built yet\n");
    return 1;
}
