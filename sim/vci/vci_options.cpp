#include "sim/vci/vci_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <deque>

#include "version/program_version.h"

int VciOptions::Parse(int argc, char** argv, const std::vector<VciOptionDeclaration>& declarations)
{
    CLI::App app {"Plays a vehicle communication interface on the network: answers discovery requests on "
                  "239.255.1.1:6154 and is the chat peer on UDP port 12345. Runs until SIGINT or SIGTERM.",
                  "vci-standin"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("vci-standin ") + kProgramVersion, "Print the version and exit");
    app.footer("Exit status: 0 stopped by a signal, 1 could not start, 2 bad usage.");
    // Stable addresses for CLI11 to write into; a deque never moves its elements.
    std::deque<std::vector<std::string>> valueSlots;
    std::deque<bool> flagSlots;
    for (const VciOptionDeclaration& option : declarations) {
        if (option.valueName.empty()) {
            flagSlots.push_back(false);
            app.add_flag(option.name, flagSlots.back(), option.help);
        } else {
            valueSlots.emplace_back();
            app.add_option(option.name, valueSlots.back(), option.help)
                ->type_name(option.valueName)
                ->expected(1)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
    }
    try {
        // CLI11 reports --help and --version by throwing as well; exit() prints the text and
        // returns 0 for those, and its other codes are folded into 2.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    auto values = valueSlots.begin();
    auto flags = flagSlots.begin();
    for (const VciOptionDeclaration& option : declarations) {
        if (option.valueName.empty()) {
            // Each iterator moves only for its own kind of option, so the second switch reads the
            // second flag slot however many value options stand between.
            if (*flags++)
                flags_.push_back(option.name);
        } else {
            // A multimap keeps equal keys in insertion order, which lets Values return repeats in
            // command-line order.
            for (const std::string& value : *values++)
                values_.emplace(option.name, value);
        }
    }
    return kRun;
}

std::optional<std::string> VciOptions::Value(const std::string& name) const
{
    auto found = values_.find(name);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> VciOptions::Values(const std::string& name) const
{
    std::vector<std::string> out;
    auto [first, last] = values_.equal_range(name);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second);
    return out;
}

bool VciOptions::Flag(const std::string& name) const
{
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}
