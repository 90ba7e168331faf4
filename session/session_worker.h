#pragma once
// The session worker thread: serves the session window's five events, lowest index first (quit,
// initialisation, connect, disconnect, discovery), and carries out every network step of a
// session with its own ZTNetworkManager.

#include "platform/win_types.h"

// Thread procedure. parameter: the SessionWindowSide* of the session window (cast to that base
// before it is passed), which outlives the thread. Returns 0 after serving the quit, having left
// every joined network. While the local service cannot be used it is asked again every 3 s.
DWORD WINAPI SessionWorker(LPVOID parameter);
