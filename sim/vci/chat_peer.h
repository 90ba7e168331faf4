#pragma once
// vci-standin's chat half: the remote chat peer on UDP port 12345.
//
// Binds the address of --addr A/PREFIX (without the prefix), port 12345, prints every datagram it
// receives as lines on standard output ("received N bytes from A:P", then "label: ..." / "text: ..."
// per record and "stop: REASON at OFFSET" where decoding ends), and sends chat messages to the PC
// at port 12345: each --say TEXT at start, each line typed on standard input, and with --echo each
// received text back to its sender. The PC is --peer ADDR or, without it, the source of the last
// datagram received (until then nothing is sent). The label is --chat-label, else --label, else
// "vci". --chat-fault zero-count|past-end|odd-count|unknown-type|oversize makes every datagram it
// sends malformed that way; --from ADDR sends from that address instead of the bound one.
// Every datagram sent is reported as "sent N bytes to A:P". --flood RATE/SECONDS: once a first
// datagram has been received, RATE messages a second for SECONDS seconds to the PC ("flood 1",
// "flood 2"...), not reported one by one; a last line "flood sent N datagrams (F failed) to A:P in
// S s" sums them up.

#include <atomic>
#include <string>
#include <vector>

#include "sim/vci/vci_options.h"

namespace chat_peer {
extern const std::vector<VciOptionDeclaration> kOptions;
// Runs until stop is set; returns the process exit status (non-zero when it could not start).
int Run(const VciOptions& options, const std::atomic<bool>& stop);
} // namespace chat_peer
