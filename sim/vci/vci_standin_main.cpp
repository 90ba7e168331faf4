// vci-standin: plays a vehicle communication interface on the joined network. Its discovery half
// answers discovery requests; its chat half is the remote chat peer. Both run until SIGINT or
// SIGTERM.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "sim/vci/chat_peer.h"
#include "sim/vci/discovery_responder.h"

namespace {

std::atomic<bool> stopRequested {false};

void OnSignal(int)
{
    stopRequested.store(true);
}

std::vector<std::string> Joined(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> all = a;
    for (const auto& name : b)
        if (std::find(all.begin(), all.end(), name) == all.end())
            all.push_back(name);
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    VciOptions options;
    std::string error;
    if (!options.parse(argc, argv, Joined(DiscoveryResponder::kValueOptions, ChatPeer::kValueOptions),
                       Joined(DiscoveryResponder::kFlagOptions, ChatPeer::kFlagOptions), error)) {
        std::fprintf(stderr, "vci-standin: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    int discoveryStatus = 0;
    std::thread discovery([&] { discoveryStatus = DiscoveryResponder::Run(options, stopRequested); });
    int chatStatus = ChatPeer::Run(options, stopRequested);
    if (chatStatus != 0)
        stopRequested.store(true);
    discovery.join();
    return discoveryStatus != 0 ? discoveryStatus : chatStatus;
}
