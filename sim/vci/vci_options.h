#pragma once
// Command-line options of vci-standin, shared by its discovery half and its chat half. Each half
// declares the options it understands (name, value name, help); the command line is parsed with
// CLI11, so --help, --version and usage errors behave as in rdiag.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct VciOptionDeclaration
{
    std::string name; // "--addr"
    std::string valueName; // "A/PREFIX"; empty for a switch
    std::string help;
};

class VciOptions
{
public:
    static constexpr int kRun = -1;

    // Parses argv against the declared options. Returns kRun to go on, else the exit status: 0
    // after --help or --version was printed on standard output, 2 after a usage error was
    // reported on standard error. Every value option may be repeated.
    int Parse(int argc, char** argv, const std::vector<VciOptionDeclaration>& declarations);

    std::optional<std::string> Value(const std::string& name) const; // the first occurrence
    std::vector<std::string> Values(const std::string& name) const; // every occurrence, in order
    bool Flag(const std::string& name) const;

private:
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> flags_;
};
