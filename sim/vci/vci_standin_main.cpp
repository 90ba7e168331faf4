// vci-standin: plays a vehicle communication interface on the joined network. Its discovery half
// answers discovery requests; its chat half is the remote chat peer. Both run until SIGINT or
// SIGTERM.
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

} // namespace

int main(int argc, char** argv)
{
    VciOptions options;
    std::vector<VciOptionDeclaration> declarations = discovery_responder::kOptions;
    declarations.insert(declarations.end(), chat_peer::kOptions.begin(), chat_peer::kOptions.end());
    const int parsed = options.Parse(argc, argv, declarations);
    if (parsed != VciOptions::kRun)
        return parsed;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    int discoveryStatus = 0;
    std::thread discovery([&] { discoveryStatus = discovery_responder::Run(options, stopRequested); });
    int chatStatus = chat_peer::Run(options, stopRequested);
    if (chatStatus != 0)
        stopRequested.store(true);
    discovery.join();
    return discoveryStatus != 0 ? discoveryStatus : chatStatus;
}
