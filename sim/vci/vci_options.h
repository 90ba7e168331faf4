#pragma once
// Command-line options of vci-standin: "--name value" pairs and "--flag" switches, shared by its
// discovery half and its chat half. Each half declares the names it understands.

#include <map>
#include <optional>
#include <string>
#include <vector>

class VciOptions
{
public:
    // Parses argv; false with a message in error for a name no half declares or a missing value.
    bool parse(int argc, char** argv, const std::vector<std::string>& valueNames,
               const std::vector<std::string>& flagNames, std::string& error);

    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const; // every occurrence, in order
    bool flag(const std::string& name) const;

private:
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> flags_;
};
