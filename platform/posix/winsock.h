#pragma once
// The Winsock names the program's socket code is written with, over BSD sockets.
//
// This is the only header above platform/ through which socket types and calls come in. The
// address structures, byte-order helpers, inet_pton/inet_ntop, socket/bind/sendto/recvfrom/
// setsockopt and select are the BSD ones, which Winsock shares; what differs is declared here.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include "platform/posix/win_types.h"

using SOCKET = int;
using u_long = unsigned long;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Last-error values that the program tests for.
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINTR = 10004;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAEINVAL = 10022;
constexpr int WSAENOTSOCK = 10038;

// The calling thread's last socket error, in Winsock numbering (EWOULDBLOCK -> WSAEWOULDBLOCK).
int WSAGetLastError();

struct WSADATA
{
    WORD wVersion;
    WORD wHighVersion;
};
constexpr WORD MAKEWORD(BYTE low, BYTE high)
{
    return static_cast<WORD>(low | (high << 8));
}
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();

int closesocket(SOCKET s);

// FIONBIO with *arg != 0 switches the socket to non-blocking mode, 0 back to blocking.
constexpr long FIONBIO_CMD = 0x8004667E;
#ifndef FIONBIO
#define FIONBIO FIONBIO_CMD
#endif
int ioctlsocket(SOCKET s, long cmd, u_long* arg);

// Read notification: an event object that is signalled while its socket has data to read.
// It takes part in WaitForMultipleObjects like any event (the socket's own descriptor is polled).
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr int FD_READ_BIT = 0;
constexpr int FD_WRITE_BIT = 1;
constexpr int FD_MAX_EVENTS = 10;
struct WSANETWORKEVENTS
{
    long lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
};
HANDLE WSACreateEvent();
BOOL WSACloseEvent(HANDLE event);
// Attaches the event to the socket for FD_READ (0 detaches it); 0 on success. As on Windows, the
// socket is switched to non-blocking mode.
int WSAEventSelect(SOCKET s, HANDLE event, long networkEvents);
// Reports which of the selected events hold now; 0 on success, SOCKET_ERROR when the socket is bad.
int WSAEnumNetworkEvents(SOCKET s, HANDLE event, WSANETWORKEVENTS* events);
