/*
 * Prepares two files in a home folder: a token that is kept once it exists, and a binary planet
 * file that is assembled in a vector and then written in one go. The Put helpers append to that
 * vector, so the order of the calls is the file layout. The key and signature bytes are patterns
 * computed from the loop index; nothing is signed.
 */
#include "sim/zt/standin_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <vector>

std::string EnsureTokenFile(const std::string& home)
{
    const std::string path = home + "/authtoken.secret";
    {
        // Reading with >> stops at whitespace, so the line feed is not part of the token; a blank
        // file falls through to a new one.
        std::ifstream in(path);
        std::string word;
        if (in && (in >> word) && !word.empty())
            return word;
    }
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 35);
    std::string token;
    for (int i = 0; i < 24; ++i)
        token += kAlphabet[pick(device)];
    // The mode given to open counts only when the file is created, so fchmod sets it on an
    // existing file too.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return {};
    ::fchmod(fd, 0600);
    std::string line = token + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? token : std::string();
}

namespace {

// Big-endian: 1 becomes seven zero bytes and then 01.
void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutHex(std::vector<uint8_t>& out, const std::string& hex)
{
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
}

// Appends 79 bytes when the address has 10 digits: 5 + 1 + 64 + 1 + 1 + 1 + 4 + 2. The second root
// therefore starts at offset 178 + 79 = 257.
void PutRoot(std::vector<uint8_t>& out, const std::string& addressHex, uint8_t seed, uint8_t endpointHost)
{
    PutHex(out, addressHex); // 5-byte address
    out.push_back(0); // identity type: C25519
    for (int i = 0; i < 64; ++i) // public key
        out.push_back(static_cast<uint8_t>(seed + i * 7));
    out.push_back(0); // no private key
    out.push_back(1); // one stable endpoint
    out.push_back(4); // IPv4
    for (uint8_t b : {uint8_t {192}, uint8_t {0}, uint8_t {2}, endpointHost}) // documentation range, never contacted
        out.push_back(b);
    out.push_back(0x27); // port 9993, big-endian
    out.push_back(0x09);
}

} // namespace

bool WritePlanetFile(const std::string& home, const std::string& controllerHex, uint64_t worldId)
{
    std::vector<uint8_t> planet;
    planet.push_back(1); // world type: planet
    PutU64(planet, worldId);
    PutU64(planet, 1567191349589ull); // timestamp
    for (int i = 0; i < 64; ++i) // key that signs updates
        planet.push_back(static_cast<uint8_t>(0x5a ^ i));
    for (int i = 0; i < 96; ++i) // signature
        planet.push_back(static_cast<uint8_t>(0xa5 ^ i));
    // The fields before this come to 1 + 8 + 8 + 64 + 96 = 177 bytes, so inserting anything above
    // moves the first root.
    planet.push_back(2); // number of roots; the first root's address is at offset 178
    PutRoot(planet, controllerHex, 0x11, 10);
    PutRoot(planet, "778cde7190", 0x33, 11);
    std::ofstream out(home + "/planet", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(planet.data()), static_cast<std::streamsize>(planet.size()));
    return static_cast<bool>(out);
}
