#pragma once
// Which address texts of a discovery reply the program may take as the chat peer.

#include <cstdint>
#include <string>

namespace discovery {

// The own address a reply was heard on, host byte order, with its prefix length (0..32).
struct HeardOn
{
    uint32_t address = 0;
    int prefix = 32;
};

// True when text (the reply's address text, before any "/") is a unicast IPv4 address in dotted
// decimal that a chat can be sent to: not in 0.0.0.0/8, not multicast (224.0.0.0/4), not in
// 240.0.0.0/4 (which holds the limited broadcast 255.255.255.255), not the broadcast address of
// the subnet it was heard on, not that own address itself, and a loopback address only when it
// was heard on a loopback address. Whether it lies inside the joined network (an own subnet, or a
// managed route to an interface behind a peer) is the NetworkScope's to judge.
bool IsUsableReplyAddress(const std::string& text, const HeardOn& heardOn);

} // namespace discovery
