// rdiag: the command-line companion for technicians and scripts, on the program's own subsystems.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/rdiag_commands.h"
#include "platform/network_environment.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: rdiag [--home DIR] [--port N] [-j] COMMAND [ARGS]\n"
                 "  status                    the local node's status\n"
                 "  networks                  the joined networks\n"
                 "  join NUMBER-OR-ID         join a network\n"
                 "  status-of NUMBER-OR-ID    one network's status\n"
                 "  wait NUMBER-OR-ID         poll once a second until OK, NOT_FOUND or a failed call\n"
                 "  leave ID                  leave one network\n"
                 "  leave-all                 leave every joined network\n"
                 "  expand NUMBER             the network ID of an eight-digit network number\n"
                 "  discover ADDR/PREFIX...   find vehicle interfaces from these own addresses\n"
                 "  chat --local ADDR --peer ADDR [--label TEXT]   a terminal chat with the peer\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    RdiagGlobalOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc) {
            options.home = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port <= 0 || port > 65535)
                return Usage();
            options.port = static_cast<int>(port);
        } else if (arg == "-j") {
            options.json = true;
        } else {
            break;
        }
    }
    if (i >= argc)
        return Usage();
    std::string command = argv[i++];
    std::vector<std::string> args(argv + i, argv + argc);
    if (!NetworkEnvironmentStart()) {
        std::fprintf(stderr, "rdiag: the networking environment could not be started\n");
        return 1;
    }
    int status;
    if (IsVpnCommand(command))
        status = RunVpnCommand(command, args, options);
    else if (command == "discover")
        status = RunDiscoverCommand(args, options);
    else if (command == "chat")
        status = RunChatCommand(args, options);
    else
        status = Usage();
    NetworkEnvironmentEnd();
    return status;
}
