#pragma once
// Stopping the session worker from the UI thread, with a deadline: closing and every other way
// out end in bounded time whatever the network and the service do.
//
// The worker notices the quit at once (its waits, the discovery wait and the call in flight all
// watch quitEvent) and then leaves the diagnosis networks within kLeaveBudget. Should it still run
// at the deadline, the calling thread leaves the networks itself, within the same budget, and the
// worker is left running: it may still use the window's side and its events, so the caller keeps
// both alive and ends the process without waiting for it (see SessionWorkerLeftRunning).

#include <chrono>

#include "platform/win_types.h"

class SessionWindowSide;

// Leaving the diagnosis networks, all calls together, on either side.
constexpr std::chrono::milliseconds kLeaveBudget {3000};
// How long the UI thread waits for the worker: its own leaving, with room to notice the quit.
constexpr std::chrono::milliseconds kWorkerStopDeadline = kLeaveBudget + std::chrono::milliseconds(500);

// Sets quitEvent and waits for workerThread (which may be null: nothing to wait for) until the
// deadline. True when the worker ended; its handle is then closed. False when it still ran: the
// networks were left from this thread, the handle stays open, and SessionWorkerLeftRunning()
// says so from then on. UI thread (or a test's thread); never called by the worker.
bool StopSessionWorker(SessionWindowSide& side, HANDLE workerThread,
                       std::chrono::milliseconds deadline = kWorkerStopDeadline);

// True once StopSessionWorker gave up waiting for a worker in this process: the program then ends
// without running the clean-up that the worker could still be using.
bool SessionWorkerLeftRunning();
