#pragma once
// JSON records exchanged with the local ZeroTier One service. Every field is nullable: a key the
// answer lacks, or whose value has another type than the field's, leaves the field empty; keys a
// record does not declare are skipped on decoding. Fields stand in declaration order, which is the
// order in which keys are written.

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

// One route the network's controller manages: its target block, "a.b.c.d/prefix" (or IPv6).
struct ManagedRouteDto
{
    std::optional<std::string> target;

    bool operator==(const ManagedRouteDto&) const = default;
};

// A network's state as the service words it in `status`, read once where the record is decoded.
enum class NetworkState {
    kAbsent, // no "status" text in the answer
    kRequestingConfiguration, // "REQUESTING_CONFIGURATION"
    kOk, // "OK": up
    kAccessDenied, // "ACCESS_DENIED": waiting for (or refused) authorisation
    kNotFound, // "NOT_FOUND": the controller does not know the network
    kPortError, // "PORT_ERROR"
    kClientTooOld, // "CLIENT_TOO_OLD"
    kAuthenticationRequired, // "AUTHENTICATION_REQUIRED"
    kOther, // a word of a later service
};

struct NetworkStatusDto
{
    std::optional<std::vector<std::optional<std::string>>> assignedAddresses;
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> status;
    std::optional<std::vector<ManagedRouteDto>> routes;
    // The name of the network's device on this PC, which the service makes at the join.
    std::optional<std::string> portDeviceName;
    // `status` as the decoder read it (NetworkStateOf); no key of its own, never encoded.
    NetworkState state = NetworkState::kAbsent;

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

// The answer of leaving a network: `result` true when the service left it.
struct LeaveNetworkResultDto
{
    std::optional<bool> result;

    bool operator==(const LeaveNetworkResultDto&) const = default;
};
