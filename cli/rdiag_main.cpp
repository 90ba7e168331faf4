// rdiag: the command-line companion for technicians and scripts, on the program's own subsystems.
// The command line follows the usual conventions: --help, -h and `help` print the usage on
// standard output; `rdiag COMMAND --help` prints one command's; options go before or after the
// command; a usage error is reported on standard error with exit status 2.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/network_argument.h"
#include "cli/rdiag_commands.h"
#include "platform/network_environment.h"
#include "version/program_version.h"
#include "vpn/zt_network_manager.h"

namespace {

constexpr int kUsageError = 2;

const char* const kExitStatusText
    = "Exit status: 0 success, 1 the operation failed (the message on standard error "
      "says why and what to do: the service's answer, an address that is not this "
      "PC's, no interface answering, a chat that could not send or dropped received messages), "
      "2 bad usage.";

// A usage error in the words of the parser, with the way to the help.
std::string UsageFailure(const CLI::App* app, const CLI::Error& error)
{
    std::string command = app->get_name();
    for (const CLI::App* sub : app->get_subcommands())
        command += " " + sub->get_name();
    return "rdiag: " + std::string(error.what()) + "\nRun '" + command + " --help' for the usage.\n";
}

// The form of a network operand, checked before anything is sent.
struct NetworkOperand : public CLI::Validator
{
    explicit NetworkOperand(bool idAllowed)
    {
        func_ = [idAllowed](const std::string& text) -> std::string {
            if (ZTNetworkManager::IsNetworkNumber(text) || (idAllowed && IsNetworkId(text)))
                return {};
            return idAllowed ? "'" + text
                    + "' is neither a network number (eight decimal digits) nor a network ID (16 hexadecimal digits)"
                             : "'" + text + "' is not a network number (eight decimal digits)";
        };
    }
};

struct Commands
{
    RdiagGlobalOptions global;
    std::string network;
    std::vector<std::string> ownAddresses;
    std::vector<std::string> routes; // discover --route
    int discoverWaitSeconds = 0; // discover --wait: 0 is one pass
    ChatCommandOptions chat;
    std::string helpTopic;
};

} // namespace

int main(int argc, char** argv)
{
    Commands commands;
    CLI::App app {"Joins ZeroTier networks through the local ZeroTier One service, finds vehicle interfaces "
                  "and chats with the remote side, from the command line.",
                  "rdiag"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("rdiag ") + kProgramVersion, "Print the version and exit");
    app.footer(std::string("Run 'rdiag COMMAND --help' for a command's usage. The options of rdiag itself (--home, "
                           "--port, -j) may also follow the command. With -j every answer is one JSON document on "
                           "standard output; failures go to standard error as without it.\n")
               + kExitStatusText);
    app.failure_message(UsageFailure);
    app.require_subcommand(1, 1);
    // Options given after the command are the main options too.
    app.fallthrough();
    app.add_option("--home", commands.global.home, "The ZeroTier One service's folder (authtoken.secret, planet)")
        ->type_name("DIR")
        ->capture_default_str();
    app.add_option("--port", commands.global.port, "The service's local API port (default: the service's own)")
        ->type_name("N")
        ->check(CLI::Range(1, 65535));
    app.add_flag("-j,--json", commands.global.json, "Answer with one JSON document on standard output");

    auto addNetworkCommand = [&](const char* name, const char* description, bool idAllowed) {
        CLI::App* sub = app.add_subcommand(name, description);
        sub->add_option(idAllowed ? "NETWORK" : "NUMBER", commands.network,
                        idAllowed ? "Eight-digit network number or 16-hex-digit network ID" : "Eight decimal digits")
            ->type_name("")
            ->required()
            ->check(NetworkOperand(idAllowed));
    };
    app.add_subcommand("status", "The local node's status (the service's fields)");
    app.add_subcommand("networks", "The joined networks");
    addNetworkCommand("join", "Join a network", true);
    addNetworkCommand("status-of", "One network's status", true);
    addNetworkCommand("wait", "Poll once a second until the network is OK with an address, or fails", true);
    addNetworkCommand("leave", "Leave one network", true);
    app.add_subcommand("leave-all", "Leave every joined network");
    addNetworkCommand("expand", "The network ID of an eight-digit network number", false);

    CLI::App* discover = app.add_subcommand("discover", "Find vehicle interfaces from these own addresses");
    const CLI::Validator addressWithPrefix(
        [](const std::string& text) -> std::string {
            return IsAddressWithPrefix(text) ? "" : "'" + text + "' is not an IPv4 address with a /prefix";
        },
        "");
    discover->add_option("ADDR/PREFIX", commands.ownAddresses, "Own IPv4 address with prefix, as 10.147.17.5/24")
        ->type_name("")
        ->required()
        ->check(addressWithPrefix);
    discover
        ->add_option("--route", commands.routes,
                     "A managed route of the network (its target, as 192.168.7.0/24): an interface behind it is "
                     "taken too. Without, only interfaces in the own subnets are")
        ->type_name("A/PREFIX")
        ->check(addressWithPrefix);
    discover
        ->add_option("--wait", commands.discoverWaitSeconds,
                     "Repeat passes until an interface answers or SECONDS have passed, as the program does "
                     "(0: one pass)")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(CLI::Range(0, 3600));

    CLI::App* chat = app.add_subcommand("chat",
                                        "A terminal chat with the peer: typed lines are sent, what the peer "
                                        "sends is printed (not with -j)");
    // A chat goes from one host to another: the wildcard, multicast and broadcast addresses are none.
    const CLI::Validator unicastAddress(
        [](const std::string& text) -> std::string {
            return IsUnicastIPv4(text) ? "" : "'" + text + "' is not the IPv4 address of one host";
        },
        "");
    chat->add_option("--local", commands.chat.local, "This PC's IPv4 address in the network")
        ->type_name("ADDR")
        ->required()
        ->check(unicastAddress);
    chat->add_option("--peer", commands.chat.peer, "The peer's IPv4 address")
        ->type_name("ADDR")
        ->required()
        ->check(unicastAddress);
    chat->add_option("--label", commands.chat.label, "The sender label of own messages")
        ->type_name("TEXT")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return IsChatLabel(text) ? "" : "the label is longer than 255 characters";
            },
            ""));
    chat->add_option("--wait", commands.chat.waitMs, "Keep listening MS milliseconds after the end of input")
        ->type_name("MS")
        ->capture_default_str()
        ->check(CLI::Range(0L, 600000L));

    CLI::App* help = app.add_subcommand("help", "Print this help, or a command's");
    help->add_option("COMMAND", commands.helpTopic, "The command whose usage to print");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (app.get_subcommands().empty() && !app.remaining().empty() && error.get_exit_code() != 0) {
            std::fprintf(stderr, "rdiag: unknown command '%s'\nRun 'rdiag --help' for the usage.\n",
                         app.remaining().front().c_str());
            return kUsageError;
        }
        const int status = app.exit(error);
        return status == 0 ? 0 : kUsageError;
    }

    if (help->parsed()) {
        if (commands.helpTopic.empty()) {
            std::fputs(app.help().c_str(), stdout);
            return 0;
        }
        for (const CLI::App* sub : app.get_subcommands({})) {
            if (sub->get_name() == commands.helpTopic) {
                std::fputs(sub->help("rdiag").c_str(), stdout);
                return 0;
            }
        }
        std::fprintf(stderr, "rdiag: no command '%s'\nRun 'rdiag --help' for the usage.\n", commands.helpTopic.c_str());
        return kUsageError;
    }
    if (chat->parsed() && commands.global.json) {
        std::fprintf(stderr,
                     "rdiag: -j does not fit chat, whose answer is a stream of messages\n"
                     "Run 'rdiag chat --help' for the usage.\n");
        return kUsageError;
    }

    if (!NetworkEnvironmentStart()) {
        std::fprintf(stderr, "rdiag: the networking environment could not be started\n");
        return 1;
    }
    int status;
    const std::string command = app.get_subcommands().front()->get_name();
    if (command == "discover")
        status
            = RunDiscoverCommand(commands.ownAddresses, commands.routes, commands.discoverWaitSeconds, commands.global);
    else if (command == "chat")
        status = RunChatCommand(commands.chat, commands.global);
    else
        status = RunVpnCommand(command,
                               commands.network.empty() ? std::vector<std::string> {}
                                                        : std::vector<std::string> {commands.network},
                               commands.global);
    NetworkEnvironmentEnd();
    return status;
}
