#pragma once
// Where the local ZeroTier One service keeps its files (the token "authtoken.secret" and the
// planet "planet"), as the service itself places them: on Windows "ZeroTier\One" inside the
// system's ProgramData folder (asked of the known-folder API, never a literal drive), elsewhere
// /var/lib/zerotier-one.
//
// Paths are narrow strings in the encoding the platform's narrow file functions take: the ANSI
// code page on Windows, UTF-8 elsewhere.

#include <string>

// The folder, without a trailing separator; empty when the system cannot name it.
std::string ZeroTierServiceFolder();

// name inside that folder; empty when the folder is unknown.
std::string ZeroTierServiceFile(const std::string& name);
