#pragma once
// The session worker thread: serves the session window's five events, lowest index first (quit,
// initialisation, connect, disconnect, discovery), and carries out every network step of a
// session with its own ZTNetworkManager.

#include "platform/win_types.h"

// While the local service cannot be used (not running, refusing the token, not answering), it is
// asked again this often, from the start of one ask to the start of the next, for the program's
// life. Message 8 says so in both languages.
constexpr DWORD kServiceWatchIntervalMs = 3000;

// Thread procedure. parameter: the SessionWindowSide* of the session window (cast to that base
// before it is passed), which outlives the thread. Returns 0 after serving the quit, having left
// every joined network. While the local service cannot be used it is asked again every
// kServiceWatchIntervalMs; a failure that says the service is gone puts the session back into that
// watch, and Connect is given back with a line once the service answers again.
DWORD WINAPI SessionWorker(LPVOID parameter);
