// rdiag discover: one discovery call from the given own addresses; one line "LABEL<TAB>ADDRESS"
// per interface that answered, in the order found (with -j one array of {label, address}). As in
// the program, an interface is taken only when the address it names lies in an own subnet or
// behind a --route.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/display_text.h"
#include "cli/rdiag_commands.h"
#include "discovery/interface_discovery.h"

int RunDiscoverCommand(const std::vector<std::string>& ownAddresses, const std::vector<std::string>& routes,
                       const RdiagGlobalOptions& options)
{
    std::vector<std::string> labels;
    std::vector<std::string> addresses;
    const bool found = InterfaceDiscovery(ownAddresses, labels, addresses, nullptr, routes);
    nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
    for (size_t i = 0; i < labels.size() && i < addresses.size(); ++i) {
        if (options.json)
            interfaces.push_back({{"label", labels[i]}, {"address", addresses[i]}});
        else
            std::printf("%s\t%s\n", EscapeForDisplay(labels[i]).c_str(), EscapeForDisplay(addresses[i]).c_str());
    }
    if (options.json)
        std::printf("%s\n", interfaces.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    if (!found)
        std::fprintf(stderr,
                     "rdiag discover: no interface answered within the discovery time (is the vehicle "
                     "interface on and in the same network? check the addresses given)\n");
    return found ? 0 : 1;
}
