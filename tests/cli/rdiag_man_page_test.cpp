// The manual page is written by hand: every command and option that rdiag's help lists must be in
// it, so that the two cannot drift apart.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/cli/rdiag_runner.h"

namespace {

using rdiag_test::RunRdiag;

// The man page's text with roff's escaped hyphens made plain.
std::string ManPageText()
{
    const char* manDir = std::getenv("RD_MAN_DIR");
    std::string page = rdiag_test::ReadWhole(std::string(manDir != nullptr ? manDir : ".") + "/rdiag.1");
    std::string plain;
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-')
            continue;
        plain.push_back(page[i]);
    }
    return plain;
}

// The command names listed under "Subcommands:" in the main help.
std::set<std::string> Commands(const std::string& help)
{
    std::set<std::string> names;
    std::istringstream lines(help.substr(help.find("Subcommands:")));
    std::string line;
    std::getline(lines, line);
    const std::regex entry(R"(^  ([a-z-]+)\s)");
    std::smatch match;
    while (std::getline(lines, line) && !line.empty())
        if (std::regex_search(line, match, entry))
            names.insert(match[1]);
    return names;
}

std::set<std::string> LongOptions(const std::string& help)
{
    std::set<std::string> options;
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

TEST(RdiagManPage, ListsEveryCommandAndOptionOfTheHelp)
{
    const std::string page = ManPageText();
    const std::string help = RunRdiag("--help").out;
    const std::set<std::string> commands = Commands(help);
    ASSERT_GE(commands.size(), 10u) << help;
    for (const std::string& command : commands) {
        const std::regex entry("\n\\.BI? " + command + "[ \n]");
        EXPECT_TRUE(std::regex_search(page, entry)) << command << " has no entry in rdiag.1";
        for (const std::string& option : LongOptions(RunRdiag(command + " --help").out))
            EXPECT_NE(page.find(option), std::string::npos) << option << " of " << command << " is not in rdiag.1";
    }
    for (const std::string& option : LongOptions(help))
        EXPECT_NE(page.find(option), std::string::npos) << option << " is not in rdiag.1";
}

} // namespace
