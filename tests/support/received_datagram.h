#pragma once
// One datagram as a test's socket received it: its bytes and its sender.

#include <string>
#include <vector>

namespace rd_test {

struct ReceivedDatagram
{
    std::vector<unsigned char> bytes;
    std::string from; // dotted IPv4 text
    unsigned short fromPort = 0;
};

} // namespace rd_test
