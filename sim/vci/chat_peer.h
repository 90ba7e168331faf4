#pragma once
// vci-standin's chat half: the remote chat peer on UDP port 12345.

#include <atomic>
#include <string>
#include <vector>

#include "sim/vci/vci_options.h"

namespace ChatPeer {
extern const std::vector<std::string> kValueOptions;
extern const std::vector<std::string> kFlagOptions;
// Runs until stop is set; returns the process exit status (non-zero when it could not start).
int Run(const VciOptions& options, const std::atomic<bool>& stop);
} // namespace ChatPeer
