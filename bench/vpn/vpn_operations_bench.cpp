// Cost of each network operation against zt-standin over loopback, in the same run as the floor
// (a bare cpp-httplib GET, new connection per call) and a curl process per call. Prints each
// operation's ratio to the floor; the target is at most 1.5.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <httplib.h>

#include "tests/support/zt_standin_process.h"
#include "vpn/zt_network_manager.h"

extern char** environ;

namespace {

// Set by main before the benchmarks run and pointing at an object on main's stack; Manager and the
// benchmarks dereference it without a check.
ZtStandinProcess* standin = nullptr;

// Each caller builds its manager ahead of its timed loop, so construction stays out of the
// measured time and one manager serves all iterations of a run.
std::unique_ptr<ZTNetworkManager> Manager()
{
    return std::make_unique<ZTNetworkManager>(standin->TokenPath(), standin->PlanetPath(), standin->Port());
}

void BM_Floor_HttplibGet(benchmark::State& state)
{
    httplib::Client client("127.0.0.1", standin->Port());
    // Without keep-alive each Get opens its own connection, so the floor includes the cost of
    // connecting.
    client.set_keep_alive(false);
    const httplib::Headers headers = {{"X-ZT1-Auth", standin->Token()}};
    for (auto _ : state) {
        auto result = client.Get("/status", headers);
        if (!result || result->status != 200)
            state.SkipWithError("floor GET failed");
        benchmark::DoNotOptimize(result);
    }
}

void BM_CurlProcess(benchmark::State& state)
{
    const std::string header = "X-ZT1-Auth: " + standin->Token();
    const std::string url = "http://127.0.0.1:" + std::to_string(standin->Port()) + "/status";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's output to /dev/null so that response bodies don't mix with the report. The
    // actions are set up once and reused by every spawn.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        const char* argv[] = {"curl", "-s", "-H", header.c_str(), url.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("curl not found");
            // Leaves the loop before waitpid: pid may still be 0 here, and waitpid(0) would wait
            // for any child in the process group instead of a curl.
            break;
        }
        int status = 0;
        // Waiting inside the loop makes one iteration cover the child's whole life, from spawn to
        // exit, and reaps it before the next one starts.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_GetNodeStatus(benchmark::State& state)
{
    auto manager = Manager();
    for (auto _ : state) {
        NodeStatusDto node;
        if (manager->getNodeStatus(node) != 200)
            state.SkipWithError("getNodeStatus failed");
    }
}

void BM_ListNetworks(benchmark::State& state)
{
    auto manager = Manager();
    for (auto _ : state) {
        std::vector<NetworkStatusDto> networks;
        if (manager->listNetworks(networks) != 200)
            state.SkipWithError("listNetworks failed");
    }
}

void BM_JoinNetwork(benchmark::State& state)
{
    auto manager = Manager();
    for (auto _ : state)
        if (manager->joinNetwork("00000001") != 200)
            state.SkipWithError("joinNetwork failed");
}

void BM_NetworkStatus(benchmark::State& state)
{
    auto manager = Manager();
    // Joined ahead of the loop so that only the status query is timed.
    manager->joinNetwork("00000001");
    for (auto _ : state) {
        NetworkStatusDto network;
        if (manager->networkStatus("00000001", network) != 200)
            state.SkipWithError("networkStatus failed");
    }
}

void BM_LeaveNetwork(benchmark::State& state)
{
    auto manager = Manager();
    for (auto _ : state)
        if (manager->leaveNetwork("5e6f7a8b9c0000ff") != 200)
            state.SkipWithError("leaveNetwork failed");
}

// Wall time is what counts, because much of a call is spent waiting for another process.
// UseRealTime also appends "/real_time" to the benchmark's name, which main relies on when it
// looks up the floor.
BENCHMARK(BM_Floor_HttplibGet)->UseRealTime();
BENCHMARK(BM_GetNodeStatus)->UseRealTime();
BENCHMARK(BM_ListNetworks)->UseRealTime();
BENCHMARK(BM_JoinNetwork)->UseRealTime();
BENCHMARK(BM_NetworkStatus)->UseRealTime();
BENCHMARK(BM_LeaveNetwork)->UseRealTime();
BENCHMARK(BM_CurlProcess)->UseRealTime();

// Keeps the console output and notes each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregates such as mean or median and failed runs are left out, so a failed benchmark
        // has no entry in perCall. With repetitions the name stays the same and the last one
        // overwrites the earlier ones.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                perCall[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perCall;
};

} // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a value already present in the environment; the built-in directory is only
    // the default.
    setenv("RD_BIN_DIR", RD_DEFAULT_BIN_DIR, 0);
    benchmark::Initialize(&argc, argv);
    ZtStandinProcess process;
    // Two networks joined elsewhere so that the list has elements to decode; one known by number.
    if (!process.Start(R"({"networks": [{"number": "00000001", "requestingPolls": 0},
                                        {"id": "1122334455667788", "joined": true},
                                        {"id": "99aabbccddeeff00", "joined": true}]})")) {
        std::fprintf(stderr, "bench_vpn: zt-standin did not start\n");
        return 1;
    }
    standin = &process;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    process.Stop();

    // The floor is missing when a filter left it out or its run failed. No ratio can be formed
    // then, so main ends without the table; the check for <= 0 also prevents a division by zero.
    auto floor = reporter.perCall.find("BM_Floor_HttplibGet/real_time");
    if (floor == reporter.perCall.end() || floor->second <= 0)
        return 0;
    std::printf("\nratio to the floor (bare cpp-httplib GET, new connection per call; target <= 1.5):\n");
    bool allWithin = true;
    for (const auto& [name, time] : reporter.perCall) {
        double ratio = time / floor->second;
        // The floor and curl rows are printed with their ratios for comparison but are not judged
        // against the target.
        bool operation = name.find("Floor") == std::string::npos && name.find("Curl") == std::string::npos;
        if (operation && ratio > 1.5)
            allWithin = false;
        // Times are in nanoseconds, the library's default unit, hence the division by 1000. With a
        // floor of 100000, an operation at 140000 prints 140.0 us, 1.40x, within; one at 160000
        // prints 1.60x, OVER. The verdict uses the unrounded ratio, so 1.504 shows as 1.50x and
        // OVER.
        std::printf("  %-32s %10.1f us  %6.2fx%s\n", name.c_str(), time / 1000.0, ratio,
                    operation ? (ratio <= 1.5 ? "  within" : "  OVER") : "");
    }
    std::printf("every operation within 1.5x of the floor: %s\n", allWithin ? "yes" : "no");
    // Missing the target changes only the printed text, not the exit code.
    return 0;
}
