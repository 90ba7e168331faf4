#pragma once
// The forms rdiag's operands must have, checked while the command line is parsed so that a wrong
// operand is a usage error and nothing is sent. Pure functions.

#include <string>

// Exactly 16 hexadecimal digits, either case.
bool IsNetworkId(const std::string& text);
// A dotted IPv4 address, "/", and a prefix length 0..32 in decimal.
bool IsAddressWithPrefix(const std::string& text);
// A dotted IPv4 address a datagram can be sent to or from: not in 0.0.0.0/8, not multicast
// (224.0.0.0/4), not in 240.0.0.0/4 (which holds the limited broadcast).
bool IsUnicastIPv4(const std::string& text);

// True when the dotted IPv4 address text is one of this PC's own (platform/own_addresses.h).
bool IsOwnPcAddress(const std::string& text);
// "ADDRESS is not an address of this PC; ..." for a command told to send from it.
std::string NotOwnAddressText(const std::string& text);
