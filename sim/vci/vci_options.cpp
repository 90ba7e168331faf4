#include "sim/vci/vci_options.h"

#include <algorithm>

bool VciOptions::parse(int argc, char** argv, const std::vector<std::string>& valueNames,
                       const std::vector<std::string>& flagNames, std::string& error)
{
    auto known = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (known(flagNames, arg)) {
            flags_.push_back(arg);
        } else if (known(valueNames, arg)) {
            if (i + 1 >= argc) {
                error = "missing value after " + arg;
                return false;
            }
            values_.emplace(arg, argv[++i]);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

std::optional<std::string> VciOptions::value(const std::string& name) const
{
    auto found = values_.find(name);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> VciOptions::values(const std::string& name) const
{
    std::vector<std::string> out;
    auto [first, last] = values_.equal_range(name);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second);
    return out;
}

bool VciOptions::flag(const std::string& name) const
{
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}
