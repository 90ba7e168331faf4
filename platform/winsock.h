#pragma once
// The Winsock names the program's socket code is written with. This is the only header above
// platform/ through which socket types and calls come in.
//
// On Windows they are the system's own (Winsock 2); elsewhere platform/posix/ maps them onto BSD
// sockets.

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include "platform/posix/winsock.h"
#endif

// Waits until the socket can be written or the time-out passes: 1 writable, 0 time-out, SOCKET_ERROR.
// (The program's send path waits with select() on one socket; this is that call.)
int WaitSocketWritable(SOCKET s, DWORD milliseconds);
