#pragma once
// vci-standin's discovery half: answers discovery requests on 239.255.1.1:6154.

#include <atomic>
#include <string>
#include <vector>

#include "sim/vci/vci_options.h"

namespace DiscoveryResponder {
extern const std::vector<std::string> kValueOptions;
extern const std::vector<std::string> kFlagOptions;
// Runs until stop is set; returns the process exit status (non-zero when it could not start).
int Run(const VciOptions& options, const std::atomic<bool>& stop);
} // namespace DiscoveryResponder
