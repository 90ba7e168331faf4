// From the connect event to the chat's start, for a service that reports the network up on its
// first poll and an interface that answers at once: the worker waits one poll tick (1000 ms) by
// design, so what is measured is the time beyond that tick (list and leave, join, the two status
// reads, one discovery pass and the hand-off). Runs in private network namespaces (needs root).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "chat/chat_channel.h"
#include "tests/support/net_namespace.h"
#include "tests/support/session_test_support.h"

namespace {

constexpr double kPollTickSeconds = 1.0;

void BM_ConnectToChatStart(benchmark::State& state)
{
    if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    session_test::LoadNumberedMessages();
    rd_test::NetNamespacePair net;
    std::string error;
    if (!net.Create(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto& vci = net.Start(net.Remote(), {rd_test::BinDir() + "/vci-standin", "--addr", "10.147.17.20/24"});
    if (vci.Pid() <= 0 || !vci.WaitForLine("listening on 239.255.1.1:6154", 3000)) {
        state.SkipWithError("vci-standin did not start");
        return;
    }

    ZtStandinProcess standin;
    auto window = std::make_unique<RecordingSessionWindow>();
    ChatChannel chat;
    window->chatChannel = &chat;
    {
        // The stand-in and the worker thread take the PC namespace from this thread.
        rd_test::NetNamespaceEntry inside(net.Pc());
        if (!inside.Entered() || !standin.Start(R"({"networks":[{"number":"00000001","requestingPolls":0,
                                           "assignedAddresses":["10.147.17.5/24"]}]})")) {
            state.SkipWithError("zt-standin did not start in the PC namespace");
            return;
        }
        session_test::PointAt(*window, standin);
        window->StartWorker();
    }
    using namespace std::chrono_literals;
    if (!window->WaitForButton(L"btn_connect", true, 5s)) {
        state.SkipWithError("the worker did not become ready");
        return;
    }

    double beyondTotal = 0;
    for (auto _ : state) {
        size_t changes = window->Buttons().size();
        auto start = std::chrono::steady_clock::now();
        window->Connect(L"00000001");
        if (WaitForSingleObject(chat.startEvent, 10000) != WAIT_OBJECT_0) {
            state.SkipWithError("the chat was not started");
            break;
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        double beyond = elapsed.count() - kPollTickSeconds;
        state.SetIterationTime(beyond);
        beyondTotal += beyond;

        // Back to ready for the next round; not measured.
        SetEvent(window->disconnectEvent);
        if (!window->WaitForButton(L"btn_connect", true, 5s, changes + 1)) {
            state.SkipWithError("the disconnect was not served");
            break;
        }
    }
    state.counters["beyond_tick_ms"]
        = benchmark::Counter(beyondTotal * 1000.0 / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
    window->StopWorker(5s);
    window->chatChannel = nullptr;
}

BENCHMARK(BM_ConnectToChatStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
