#pragma once
// vci-standin's discovery half: answers discovery requests on 239.255.1.1:6154.
//
// Options:
//   --addr A/PREFIX        its own address in the network (required for this half)
//   --label TEXT           the label it reports (default "VCI stand-in"); "{requester}" in it
//                          stands for the address text of the request being answered
//   --delay-ms N           wait before each reply (default 0)
//   --reply group|unicast  answer to the group 239.255.1.2:6154 (default) or to the requester's
//                          address, port 6154
//   --reply-length N       cut or zero-pad each reply to N bytes (0..65507), after any --fault
//   --copies N             send each reply N times, --copy-gap-us U microseconds apart (a flood)
//   --ignore-requests N    leave the first N valid requests unanswered ("request ignored")
//   --fault NAME           repeatable; spoils the reply: short, long, bad-length-field, bad-tag,
//                          bad-code, no-slash, unterminated-label, reply-to-source-port
//
// Joins 239.255.1.1 on its address and checks each request's layout. It prints one line per
// event on standard output: "listening on 239.255.1.1:6154 addr=A/PREFIX" once ready, then
// "request from IP:PORT addr=TEXT ts=N valid" (or "invalid: REASON") per request, and
// "reply to IP:PORT bytes=N" per reply (after its last copy). It only ever answers valid requests whose sender lies in
// its own network (or on loopback), so it sends nowhere else.

#include <atomic>
#include <string>
#include <vector>

#include "sim/vci/vci_options.h"

namespace discovery_responder {
extern const std::vector<VciOptionDeclaration> kOptions;
// Runs until stop is set; returns the process exit status (non-zero when it could not start).
int Run(const VciOptions& options, const std::atomic<bool>& stop);
} // namespace discovery_responder
