#pragma once
// The stand-in's home folder: the token file and a planet file laid out as the service's own.

#include <cstdint>
#include <string>

// Keeps an existing token file (its first word) or writes a new one: 24 characters a-z0-9 and a
// line feed, mode 0600. Empty result when the file can be neither read nor written.
std::string EnsureTokenFile(const std::string& home);

// Writes home/planet: world header, then the roots; the first root's 5-byte address (controllerHex,
// 10 hex digits) stands at offset 178. False when it cannot be written.
bool WritePlanetFile(const std::string& home, const std::string& controllerHex, uint64_t worldId);
