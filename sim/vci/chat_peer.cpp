#include "sim/vci/chat_peer.h"

namespace ChatPeer {
const std::vector<std::string> kValueOptions = {};
const std::vector<std::string> kFlagOptions = {};
int Run(const VciOptions&, const std::atomic<bool>&) { return 0; }
} // namespace ChatPeer
