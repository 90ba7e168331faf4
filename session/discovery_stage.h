#pragma once
// The discovery stage: passes of looking for vehicle interfaces across the joined network, the
// list of what answered in this connection, and the hand-off of the interface the chat talks to.
// Runs on the session worker thread when it serves discoveryEvent (and chooseInterfaceEvent).

#include <cstddef>
#include <string>
#include <vector>

#include "session/session_window_side.h"

// What the worker knows of the joined network. Owned by the worker thread; the window sees the
// interfaces through ShowInterfaces only.
struct SessionNetwork
{
    std::string nodeAddress = {}; // this node's ZeroTier address, the label of own chat messages
    std::vector<std::string> ownAddresses = {}; // "a.b.c.d/prefix", as the service listed them
    // The joined network's managed route targets, as the service listed them: with the own
    // subnets, where a discovery reply's address may lie to become the chat peer.
    std::vector<std::string> managedRoutes = {};
    std::vector<FoundInterface> interfaces = {}; // every interface heard in this connection, first heard first
    size_t chatWith = SessionWindowSide::kNoInterface; // index into interfaces
};

enum class PassResult {
    kNoAddress, // no IPv4 own address: no pass was made (the passes rest until the next connect)
    kNothing, // nothing answered
    kHeard, // at least one interface answered
};

// One pass, which ends at once when quitEvent is signalled. Each interface heard for the first
// time in this connection is appended to network.interfaces and logged (message 35 with its label
// and address); the first one found goes to the chat, which keeps its interface from then on
// unless the user chooses another. The window is shown the list whenever it changed.
PassResult DiscoveryStage(SessionWindowSide& side, SessionNetwork& network);

// The user chose the interface at address: when it is in the list and not the chat's already, the
// chat moves to it, the window is shown the change and one line says so. False otherwise.
bool ChooseChatInterface(SessionWindowSide& side, SessionNetwork& network, const std::string& address);

// The text before the last "/" ("10.147.17.5/24" -> "10.147.17.5"); a text without "/" unchanged.
std::string addressFromCidr(const std::string& text);

// addressFromCidr of the first element of ownAddresses that is an IPv4 address; empty when none is.
std::string FirstIPv4Address(const std::vector<std::string>& ownAddresses);
