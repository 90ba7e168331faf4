#pragma once
// The discovery stage: one pass of looking for vehicle interfaces across the joined network and,
// on success, the hand-off of the first one to the chat. Runs on the session worker thread when it
// serves discoveryEvent.

#include <string>
#include <vector>

class SessionWindowSide;

// One pass, which ends at once when quitEvent is signalled. A failed pass signals discoveryEvent again, after a pause
// when it failed within a second, so that passes never spin; while this node has no IPv4 address no pass is made and
// nothing is signalled, which stops the passes after a disconnect.
void DiscoveryStage(SessionWindowSide& side, const std::string& nodeAddress);

// The text before the last "/" ("10.147.17.5/24" -> "10.147.17.5"); a text without "/" unchanged.
std::string addressFromCidr(const std::string& text);

// addressFromCidr of the first element of ownAddresses that is an IPv4 address; empty when none is.
std::string FirstIPv4Address(const std::vector<std::string>& ownAddresses);
