#pragma once
// The forms rdiag's operands must have, checked while the command line is parsed so that a wrong
// operand is a usage error and nothing is sent. Pure functions.

#include <string>

// Exactly 16 hexadecimal digits, either case.
bool IsNetworkId(const std::string& text);
// A dotted IPv4 address, "/", and a prefix length 0..32 in decimal.
bool IsAddressWithPrefix(const std::string& text);
