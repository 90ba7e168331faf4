#pragma once
// JSON records exchanged with the local ZeroTier One service. Every field is nullable: a key the
// answer lacks leaves the field empty; keys a record does not declare are skipped on decoding.
// Fields stand in declaration order, which is the order in which keys are written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct NodeStatusDto
{
    std::optional<std::string> address;
    std::optional<uint64_t> clock;
    std::optional<bool> online;

    bool operator==(const NodeStatusDto&) const = default;
};

struct NetworkStatusDto
{
    std::optional<std::vector<std::optional<std::string>>> assignedAddresses;
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> status;

    bool operator==(const NetworkStatusDto&) const = default;
};

struct JoinNetworkRequestDto
{
    std::optional<bool> allowDNS;
    std::optional<bool> allowDefault;
    std::optional<bool> allowManaged;
    std::optional<bool> allowGlobal;

    bool operator==(const JoinNetworkRequestDto&) const = default;
};
