// The processor time of a 300 ms wait on a closed socket's read notification and an event: a
// wait that sleeps costs next to nothing, one that spins on the dead descriptor all 300 ms. Each
// iteration's time is the waiting thread's CPU time. tests/platform/wait_test.cpp checks what the
// wait returns.

#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/synch.h"
#include "platform/winsock.h"
#include "tests/support/thread_meter.h"

namespace {

void BM_WaitOnAClosedSocketsNotification(benchmark::State& state)
{
    rd_test::ThreadMeter meter;
    meter.NoteCurrentThread();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    for (auto _ : state) {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        HANDLE readable = WSACreateEvent();
        if (s == INVALID_SOCKET || WSAEventSelect(s, readable, FD_READ) != 0) {
            state.SkipWithError("no socket with a read notification");
            break;
        }
        closesocket(s);
        HANDLE handles[] = {readable, event};
        const auto before = meter.CpuTime();
        if (WaitForMultipleObjects(2, handles, FALSE, 300) != WAIT_TIMEOUT)
            state.SkipWithError("the wait did not time out");
        const std::chrono::duration<double> used = meter.CpuTime() - before;
        state.SetIterationTime(used.count());
        WSACloseEvent(readable);
    }
    CloseHandle(event);
}

BENCHMARK(BM_WaitOnAClosedSocketsNotification)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
