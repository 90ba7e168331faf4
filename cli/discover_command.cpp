#include <cstdio>

#include "cli/display_text.h"
#include "cli/rdiag_commands.h"
#include "discovery/interface_discovery.h"

// One discovery call from the given own addresses; one line "LABEL<TAB>ADDRESS" per interface
// that answered, in the order found.
int RunDiscoverCommand(const std::vector<std::string>& args, const RdiagGlobalOptions&)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: rdiag discover ADDR/PREFIX...\n");
        return 2;
    }
    for (const auto& arg : args) {
        if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "rdiag discover: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    std::vector<std::string> labels;
    std::vector<std::string> addresses;
    bool found = InterfaceDiscovery(args, labels, addresses);
    for (size_t i = 0; i < labels.size() && i < addresses.size(); ++i)
        std::printf("%s\t%s\n", EscapeForDisplay(labels[i]).c_str(), EscapeForDisplay(addresses[i]).c_str());
    if (!found)
        std::fprintf(stderr, "rdiag discover: no interface answered\n");
    return found ? 0 : 1;
}
