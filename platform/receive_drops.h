#pragma once
// Datagrams that the system dropped before a socket's owner could read them, because the socket's
// receive buffer was full (a peer that sends faster than the program reads).
//
// Linux counts them per socket; Windows does not tell, so there the count is unknown.

#include <cstdint>

#include "platform/winsock.h"

// True with *count = the datagrams dropped for socket s since it was created; false when the
// system does not tell (always on Windows) or s is not a socket. Any thread.
bool ReceiveDropCount(SOCKET s, uint64_t* count);
