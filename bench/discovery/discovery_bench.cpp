// One discovery call against a vci-standin that answers at once: the call ends the settle time
// (250 ms) after the reply, not after the 2-second wait, so that other interfaces answering the
// same request are heard. Beside it the floor: the same request and reply with bare sockets, and
// the same listening on for the settle time after the reply.
// Runs in a private loopback namespace when root, else on the host's loopback (port 6154).
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "discovery/discovery_protocol.h"
#include "discovery/interface_discovery.h"
#include "platform/network_environment.h"
#include "platform/winsock.h"
#include "tests/support/net_namespace.h"

namespace {

rd_test::IsolatedLoopback* loopback = nullptr;

void DiscoveryCall(benchmark::State& state)
{
    rd_test::NetNamespaceEntry inside(loopback->Name());
    std::vector<std::string> own = {"127.0.0.5/8"};
    int64_t found = 0;
    for (auto _ : state) {
        std::vector<std::string> labels;
        std::vector<std::string> peers;
        if (InterfaceDiscovery(own, labels, peers))
            ++found;
    }
    state.counters["found_ratio"]
        = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

// The request sent from a bound socket, the unicast reply read from 127.0.0.5:6154, then whatever
// else comes within the settle time after it.
void BareRoundTrip(benchmark::State& state)
{
    rd_test::NetNamespaceEntry inside(loopback->Name());
    sockaddr_in own {};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.5", &own.sin_addr);
    int on = 1;
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    if (bind(sender, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) {
        state.SkipWithError("cannot bind the sender to 127.0.0.5");
        return;
    }
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    setsockopt(receiver, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in listen = own;
    listen.sin_port = htons(6154);
    if (bind(receiver, reinterpret_cast<const sockaddr*>(&listen), sizeof listen) != 0) {
        state.SkipWithError("cannot bind the receiver to 127.0.0.5:6154");
        return;
    }
    sockaddr_in group {};
    group.sin_family = AF_INET;
    group.sin_port = htons(6154);
    inet_pton(AF_INET, "239.255.1.1", &group.sin_addr);
    unsigned char request[43] = {0, 0, 0, 43, 'V', 'A', 'S', '6', '1', '5', '4', 0, '0', '0', '0', 0};
    // The address field is fixed-size and not terminated.
    std::memcpy(&request[16], "127.0.0.5/8", 11); // NOLINT(bugprone-not-null-terminated-result)
    int64_t lost = 0;
    for (auto _ : state) {
        auto now = static_cast<uint32_t>(std::time(nullptr));
        for (int i = 0; i < 4; ++i)
            request[39 + i] = static_cast<unsigned char>(now >> (24 - 8 * i));
        sendto(sender, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&group), sizeof group);
        pollfd p {receiver, POLLIN, 0};
        char reply[512];
        if (poll(&p, 1, 2000) <= 0 || recv(receiver, reply, sizeof reply, 0) != 159) {
            ++lost;
            continue;
        }
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(discovery::kSettleMs);
        for (int turn = 0; turn < 100; ++turn) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            benchmark::DoNotOptimize(recv(receiver, reply, sizeof reply, 0));
        }
    }
    state.counters["lost"] = static_cast<double>(lost);
    closesocket(sender);
    closesocket(receiver);
}

BENCHMARK(DiscoveryCall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BareRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    NetworkEnvironmentStart();
    rd_test::IsolatedLoopback isolated;
    loopback = &isolated;
    rd_test::ChildProcess vci;
    std::string bin = rd_test::BinDir() != "bin" ? rd_test::BinDir() : RD_DEFAULT_BIN_DIR;
    if (!vci.Start({bin + "/vci-standin", "--addr", "127.0.0.20/8", "--label", "Bench", "--reply", "unicast"},
                   isolated.Name())
        || !vci.WaitForLine("listening on 239.255.1.1:6154", 3000)) {
        std::fprintf(stderr, "bench_discovery: vci-standin did not start from %s\n", bin.c_str());
        return 1;
    }
    std::printf("loopback: %s\n", isolated.Name().empty() ? "host" : isolated.Name().c_str());
    // The stand-in prints a line per request; its output must be read or it blocks.
    std::atomic<bool> done {false};
    std::thread drain([&] {
        std::string line;
        while (!done.load())
            vci.ReadLine(line, 100);
    });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    done.store(true);
    drain.join();
    vci.Stop();
    NetworkEnvironmentEnd();
    return 0;
}
