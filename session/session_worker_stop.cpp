#include "session/session_worker_stop.h"

#include <atomic>

#include "platform/synch.h"
#include "platform/thread.h"
#include "session/session_window_side.h"
#include "vpn/zt_network_manager.h"

namespace {
std::atomic<bool> workerLeftRunning {false};
} // namespace

bool StopSessionWorker(SessionWindowSide& side, HANDLE workerThread, std::chrono::milliseconds deadline)
{
    SetEvent(side.quitEvent);
    if (workerThread == nullptr)
        return true;
    if (WaitForSingleObject(workerThread, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0) {
        CloseHandle(workerThread);
        return true;
    }
    // The worker is stuck where it cannot see the quit: leave from here with a manager of our own,
    // so that no network stays joined when the program ends.
    workerLeftRunning.store(true);
    ZTNetworkManager manager(side.ztTokenPath, side.ztPlanetPath, side.ztPort);
    manager.LeaveDiagnosisNetworks(kLeaveBudget);
    return false;
}

bool SessionWorkerLeftRunning()
{
    return workerLeftRunning.load();
}
