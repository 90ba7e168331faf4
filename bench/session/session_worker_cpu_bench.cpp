// What the session worker costs the processor on the system's clock, where a fault shows only as
// time spent: while discovery passes fail at once and are repeated (an own address that no
// interface here holds, so that binding fails), and idle after a disconnect, when no pass is due.
// Each iteration's time is the worker thread's CPU time over one second of wall time; the
// counter gives its voluntary wake-ups in that second (Linux; -1 where the system keeps no count).
// The tests check the same pacing on virtual time (tests/session/discovery_stage_test.cpp).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/session_test_support.h"

namespace {

using namespace std::chrono_literals;

// A worker connected to a network whose only own address is 192.0.2.77/24 (reserved for
// documentation: no interface here holds it).
struct FailingPassesSession
{
    ZtStandinProcess standin;
    std::unique_ptr<RecordingSessionWindow> window = std::make_unique<RecordingSessionWindow>();

    // Empty when the session is up; else why not.
    std::string Start()
    {
        session_test::LoadNumberedMessages();
        if (!standin.Start(R"({"networks":[{"number":"00000001","requestingPolls":0,
                                           "assignedAddresses":["192.0.2.77/24"]}]})"))
            return "zt-standin did not start";
        session_test::PointAt(*window, standin);
        window->StartWorker();
        if (!window->WaitForButton(L"btn_connect", true, 5s))
            return "the worker did not become ready";
        window->Connect(L"00000001");
        if (!window->WaitFor(5s, [](const auto& log, const auto&) {
                return !log.empty() && log.back() == LogEntry {L"M52\n", 0};
            }))
            return "the network did not come up";
        return {};
    }
};

// The worker's CPU over one second, as the iteration's time; its wake-ups as a counter.
void MeasureOneSecond(benchmark::State& state, RecordingSessionWindow& window, long& wakeups)
{
    const auto cpuBefore = window.WorkerCpuTime();
    const long wakeupsBefore = window.WorkerWakeups();
    std::this_thread::sleep_for(1s);
    const std::chrono::duration<double> cpu = window.WorkerCpuTime() - cpuBefore;
    state.SetIterationTime(cpu.count());
    const long wakeupsAfter = window.WorkerWakeups();
    wakeups += wakeupsBefore < 0 || wakeupsAfter < 0 ? -1 : wakeupsAfter - wakeupsBefore;
}

void BM_WorkerCpuWhileFailedPassesRepeat(benchmark::State& state)
{
    FailingPassesSession session;
    if (const std::string why = session.Start(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    long wakeups = 0;
    for (auto _ : state)
        MeasureOneSecond(state, *session.window, wakeups);
    state.counters["wakeups_per_s"] = benchmark::Counter(
        static_cast<double>(wakeups) / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
    session.window->StopWorker(5s);
}

void BM_WorkerCpuIdleAfterDisconnect(benchmark::State& state)
{
    FailingPassesSession session;
    if (const std::string why = session.Start(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const size_t changes = session.window->Buttons().size();
    session.window->Signal(session.window->disconnectEvent);
    if (!session.window->WaitForButton(L"btn_connect", true, 3s, changes)) {
        state.SkipWithError("the disconnect was not served");
        return;
    }
    long wakeups = 0;
    for (auto _ : state)
        MeasureOneSecond(state, *session.window, wakeups);
    state.counters["wakeups_per_s"] = benchmark::Counter(
        static_cast<double>(wakeups) / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
    session.window->StopWorker(5s);
}

BENCHMARK(BM_WorkerCpuWhileFailedPassesRepeat)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerCpuIdleAfterDisconnect)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
