// rdiag discover: discovery passes from the given own addresses; one line "LABEL<TAB>ADDRESS" per
// interface that answered, in the order found (with -j one array of {label, address}). As in the
// program, an interface is taken only when the address it names lies in an own subnet or behind a
// --route. An address that is not this PC's is named as such before anything is sent. Without
// --wait one pass; with it, passes follow one another as in the program until one hears an
// interface or the time is up (a pass begun before then ends its own window).
#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/network_argument.h"
#include "cli/rdiag_commands.h"
#include "discovery/interface_discovery.h"
#include "display_text/display_text.h"
#include "platform/own_addresses.h"
#include "platform/thread.h"

int RunDiscoverCommand(const std::vector<std::string>& ownAddresses, const std::vector<std::string>& routes,
                       int waitSeconds, const RdiagGlobalOptions& options)
{
    for (const std::string& entry : ownAddresses) {
        const std::string address = entry.substr(0, entry.rfind('/'));
        if (!IsOwnPcAddress(address)) {
            std::fprintf(stderr, "rdiag discover: %s\n", NotOwnAddressText(address).c_str());
            return 1;
        }
    }
    std::vector<std::string> labels;
    std::vector<std::string> addresses;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(waitSeconds);
    // Bounded by the deadline: each pass takes its window (or, failing at once, is paced below).
    bool found = false;
    for (;;) {
        labels.clear();
        addresses.clear();
        const auto passStart = Clock::now();
        found = InterfaceDiscovery(ownAddresses, labels, addresses, nullptr, routes);
        if (found || Clock::now() >= deadline)
            break;
        // A pass that failed at once (a socket that could not be set up) is not repeated in a spin.
        const auto paced = passStart + std::chrono::seconds(1);
        while (Clock::now() < paced && Clock::now() < deadline)
            Sleep(50);
        if (Clock::now() >= deadline)
            break;
    }
    nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
    for (size_t i = 0; i < labels.size() && i < addresses.size(); ++i) {
        if (options.json)
            interfaces.push_back({{"label", labels[i]}, {"address", addresses[i]}});
        else
            std::printf("%s\t%s\n", EscapeForDisplay(labels[i]).c_str(), EscapeForDisplay(addresses[i]).c_str());
    }
    if (options.json)
        std::printf(
            "%s\n",
            EscapeJsonForDisplay(interfaces.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
                .c_str());
    if (!found)
        std::fprintf(stderr,
                     "rdiag discover: no interface answered within the discovery time (is the vehicle "
                     "interface on and in the same network? check the addresses given%s)\n",
                     waitSeconds == 0 ? "; --wait SECONDS keeps asking" : "");
    return found ? 0 : 1;
}
