#include "sim/vci/discovery_responder.h"

namespace DiscoveryResponder {
const std::vector<std::string> kValueOptions = {"--addr", "--label"};
const std::vector<std::string> kFlagOptions = {};
int Run(const VciOptions&, const std::atomic<bool>&) { return 0; }
} // namespace DiscoveryResponder
