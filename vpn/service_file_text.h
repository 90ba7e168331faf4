#pragma once
// The texts of the service's small files: the token file (its first whitespace-delimited word) and
// the port file (a decimal port alone, blanks around it). Pure functions; the files are read by
// ZTNetworkManager.

#include <string>

// The first whitespace-delimited word of text (empty for a blank text).
std::string TokenFromText(const std::string& text);

// The port a port file's text names: a decimal 1..65535 alone, blanks around it; else fallback.
int PortFromText(const std::string& text, int fallback);
