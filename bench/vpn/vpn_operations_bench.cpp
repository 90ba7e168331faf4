// Cost of each network operation against zt-standin over loopback, in the same run as the floor
// (a bare libcurl GET, new connection per call) and a curl process per call. Prints each
// operation's ratio to the floor; the target is at most 1.5. Also the memory peak of rdiag status
// against a service whose answer's head never ends (the head bound holds it, not the deadline).
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/subprocess.h"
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

size_t Discard(char*, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(size * count, ' ');
    return size * count;
}

// The same request as getNodeStatus with libcurl alone: a new handle and connection per call,
// the body kept, nothing decoded.
void BM_Floor_CurlGet(benchmark::State& state)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(standin->Port()) + "/status";
    const std::string token = "X-ZT1-Auth: " + standin->Token();
    curl_slist* headers = curl_slist_append(nullptr, token.c_str());
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        long status = 0;
        if (curl_easy_perform(curl) != CURLE_OK || curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK
            || status != 200)
            state.SkipWithError("floor GET failed");
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(body);
    }
    curl_slist_free_all(headers);
}

// Starting the process is part of what this measures (posix_spawnp, the cheapest way a client
// could shell out), so it does not go through the tests' launcher and its process group.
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
        if (!manager->getNodeStatus(node).Ok())
            state.SkipWithError("getNodeStatus failed");
    }
}

void BM_ListNetworks(benchmark::State& state)
{
    auto manager = Manager();
    for (auto _ : state) {
        std::vector<NetworkStatusDto> networks;
        if (!manager->listNetworks(networks).Ok())
            state.SkipWithError("listNetworks failed");
    }
}

void BM_JoinNetwork(benchmark::State& state)
{
    auto manager = Manager();
    for (auto _ : state)
        if (!manager->joinNetwork("00000001").Ok())
            state.SkipWithError("joinNetwork failed");
}

void BM_NetworkStatus(benchmark::State& state)
{
    auto manager = Manager();
    manager->joinNetwork("00000001");
    for (auto _ : state) {
        NetworkStatusDto network;
        if (!manager->networkStatus("00000001", network).Ok())
            state.SkipWithError("networkStatus failed");
    }
}

void BM_LeaveNetwork(benchmark::State& state)
{
    auto manager = Manager();
    for (auto _ : state)
        if (!manager->leaveNetwork("5e6f7a8b9c0000ff").Ok())
            state.SkipWithError("leaveNetwork failed");
}

// rdiag status against a stand-in playing a hostile head; the counter peak_MiB is the most memory
// rdiag held (its maximum resident set), the figure the head bound keeps small. GNU time reports
// it: a process started from this one directly would count this process's own resident set
// too (Linux keeps the largest set across exec).
void BM_RdiagStatusPeak(benchmark::State& state, const char* fault)
{
    ZtStandinProcess hostile;
    if (!hostile.Start(std::string(R"({"faults": [{)") + fault + "}]}")) {
        state.SkipWithError("zt-standin did not start");
        return;
    }
    const std::string rdiag = std::string(std::getenv("RD_BIN_DIR")) + "/rdiag";
    const std::string port = std::to_string(hostile.Port());
    const std::string home = hostile.Home();
    const std::string report = home + "/peak.txt";
    rd_test::SubprocessOptions options;
    options.output = rd_test::Stream::kNull;
    options.errors = rd_test::Stream::kNull;
    long peakKiB = 0;
    for (auto _ : state) {
        const rd_test::Completion done = rd_test::RunToEnd(
            {"/usr/bin/time", "-q", "-f", "%x %M", "-o", report, rdiag, "--home", home, "--port", port, "status"},
            30000, options);
        if (!done.started) {
            state.SkipWithError("/usr/bin/time not found");
            break;
        }
        // The report is one line: rdiag's exit status and its peak in KiB.
        std::ifstream in(report);
        int exitStatus = -1;
        long kib = 0;
        if (!(in >> exitStatus >> kib) || exitStatus != 1) {
            state.SkipWithError("rdiag status did not fail with exit status 1");
            break;
        }
        peakKiB = std::max(peakKiB, kib);
    }
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}

BENCHMARK(BM_Floor_CurlGet)->UseRealTime();
BENCHMARK(BM_GetNodeStatus)->UseRealTime();
BENCHMARK(BM_ListNetworks)->UseRealTime();
BENCHMARK(BM_JoinNetwork)->UseRealTime();
BENCHMARK(BM_NetworkStatus)->UseRealTime();
BENCHMARK(BM_LeaveNetwork)->UseRealTime();
BENCHMARK(BM_CurlProcess)->UseRealTime();
BENCHMARK_CAPTURE(BM_RdiagStatusPeak, LongStatusLine, R"("longStatusLine": 60000)")->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_RdiagStatusPeak, EndlessHeaders, R"("endlessHeaders": true)")->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_RdiagStatusPeak, EndlessHeaderLine, R"("endlessHeaderLine": true)")->Iterations(3)->UseRealTime();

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
    setenv("RD_BIN_DIR", RD_DEFAULT_BIN_DIR, 0);
    benchmark::Initialize(&argc, argv);
    curl_global_init(CURL_GLOBAL_NOTHING);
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

    auto floor = reporter.perCall.find("BM_Floor_CurlGet/real_time");
    if (floor == reporter.perCall.end() || floor->second <= 0)
        return 0;
    std::printf("\nratio to the floor (bare libcurl GET, new connection per call; target <= 1.5):\n");
    bool allWithin = true;
    for (const auto& [name, time] : reporter.perCall) {
        if (name.find("Peak") != std::string::npos)
            continue; // a memory figure, not a call
        double ratio = time / floor->second;
        bool operation = name.find("Floor") == std::string::npos && name.find("Curl") == std::string::npos;
        if (operation && ratio > 1.5)
            allWithin = false;
        std::printf("  %-32s %10.1f us  %6.2fx%s\n", name.c_str(), time / 1000.0, ratio,
                    operation ? (ratio <= 1.5 ? "  within" : "  OVER") : "");
    }
    std::printf("every operation within 1.5x of the floor: %s\n", allWithin ? "yes" : "no");
    return 0;
}
