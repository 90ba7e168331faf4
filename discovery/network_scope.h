#pragma once
// The joined network's IPv4 blocks: where a chat peer may be. A discovery reply names its own
// address, which becomes the chat peer; an address outside the network would send the chat
// through the PC's default route, off the network, so such a reply is not taken.

#include <cstdint>
#include <string>
#include <vector>

namespace discovery {

class NetworkScope
{
public:
    // ownAddresses: the PC's addresses in the network, "a.b.c.d/prefix" (others are skipped); each
    // gives its subnet. managedRoutes: the targets of the network's managed routes as the service
    // lists them ("a.b.c.d/prefix"), so that an interface behind a peer is reached too. A route
    // counts only where the service installs it for a network joined as the program joins (managed
    // routes allowed, default route and public address space not): a target of prefix 1..32 that
    // lies inside the private blocks 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 or the shared block
    // 100.64.0.0/10. IPv6 entries, texts that are no address with prefix, and /0 are skipped.
    NetworkScope(const std::vector<std::string>& ownAddresses, const std::vector<std::string>& managedRoutes);

    // True when text is a dotted IPv4 address inside one of the blocks.
    bool Contains(const std::string& text) const;
    // The same for an address in host byte order.
    bool Contains(uint32_t address) const;

private:
    struct Block
    {
        uint32_t address = 0; // host byte order
        int prefix = 32;
    };
    std::vector<Block> blocks_;
};

} // namespace discovery
