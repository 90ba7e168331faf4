// Cost of decoding the service's records, without a server: a list of ten networks as the service
// gives them (every field the service writes, most of them skipped) beside the JSON library's parse
// alone, and the answer that nests two million levels deep, which the decoder refuses before
// parsing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vpn/dto_json.h"

namespace {

std::string TenNetworks()
{
    std::string list = "[";
    for (int i = 0; i < 10; ++i) {
        list += std::string(i > 0 ? "," : "") + R"({"allowDNS":false,"allowDefault":false,"allowGlobal":false,)"
            + R"("allowManaged":true,"assignedAddresses":["10.147.17.5/24","fd80:56c2:e21c::5/88"],"bridge":false,)"
            + R"("broadcastEnabled":true,"dhcp":false,"dns":{"domain":"","servers":[]},"id":"5e6f7a8b9c00000)"
            + std::to_string(i) + R"(","mac":"aa:bb:cc:dd:ee:0)" + std::to_string(i)
            + R"(","mtu":2800,"multicastSubscriptions":[{"adi":0,"mac":"01:00:5e:00:00:01"}],"name":"diag",)"
            + R"("netconfRevision":3,"nwid":"5e6f7a8b9c00000)" + std::to_string(i)
            + R"(","portDeviceName":"zt2gv3oor6","portError":0,)"
            + R"("routes":[{"flags":0,"metric":0,"target":"10.147.17.0/24","via":null}],"status":"OK","type":"PRIVATE"})";
    }
    return list + "]";
}

void BM_DecodeNetworkList_TenNetworks(benchmark::State& state)
{
    const std::string body = TenNetworks();
    for (auto _ : state) {
        std::vector<NetworkStatusDto> networks;
        if (!DecodeNetworkList(body, networks) || networks.size() != 10)
            state.SkipWithError("the list did not decode");
        benchmark::DoNotOptimize(networks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeNetworkList_TenNetworks);

// The floor: the JSON library's parse of the same list alone, without the nesting scan and fields.
void BM_Floor_ParseOnly_TenNetworks(benchmark::State& state)
{
    const std::string body = TenNetworks();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(body, nullptr, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_Floor_ParseOnly_TenNetworks);

void BM_DecodeNetworkList_TwoMillionDeepRefused(benchmark::State& state)
{
    const std::string body = std::string(2000000, '[') + std::string(2000000, ']');
    for (auto _ : state) {
        std::vector<NetworkStatusDto> networks;
        if (DecodeNetworkList(body, networks))
            state.SkipWithError("the nest was decoded");
        benchmark::DoNotOptimize(networks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeNetworkList_TwoMillionDeepRefused);

} // namespace

BENCHMARK_MAIN();
