#include "platform/winsock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/kernel_object.h"
#include "platform/synch.h"

using platform_detail::EventObject;
using platform_detail::FromHandle;
using platform_detail::ObjectKind;

int WSAGetLastError()
{
    switch (errno) {
    case EAGAIN:
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EINTR:
        return WSAEINTR;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case ECONNRESET:
    case ECONNREFUSED:
        return WSAECONNRESET;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EINVAL:
        return WSAEINVAL;
    default:
        return 10000 + errno;
    }
}

int WSAStartup(WORD versionRequested, WSADATA* data)
{
    if (data != nullptr) {
        data->wVersion = versionRequested;
        data->wHighVersion = MAKEWORD(2, 2);
    }
    return 0;
}

int WSACleanup()
{
    return 0;
}

int closesocket(SOCKET s)
{
    return close(s) == 0 ? 0 : SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, long cmd, u_long* arg)
{
    if (cmd != FIONBIO || arg == nullptr) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return SOCKET_ERROR;
    flags = *arg != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0 ? 0 : SOCKET_ERROR;
}

HANDLE WSACreateEvent()
{
    // Manual reset, as Winsock's event objects are.
    auto* event = new EventObject(ObjectKind::kSocketEvent, true, false);
    if (event->Fd() < 0) {
        delete event;
        return nullptr;
    }
    return event;
}

BOOL WSACloseEvent(HANDLE event)
{
    return CloseHandle(event);
}

int WSAEventSelect(SOCKET s, HANDLE handle, long networkEvents)
{
    auto* object = FromHandle(handle);
    if (object == nullptr || object->Kind() != ObjectKind::kSocketEvent || (networkEvents & ~FD_READ) != 0) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    if (fcntl(s, F_GETFD) < 0) {
        errno = ENOTSOCK;
        return SOCKET_ERROR;
    }
    // As on Windows, selecting events switches the socket to non-blocking mode, so a read after
    // the wait never blocks.
    if (networkEvents != 0) {
        int flags = fcntl(s, F_GETFL, 0);
        if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0)
            return SOCKET_ERROR;
    }
    auto* event = static_cast<EventObject*>(object);
    event->socketFd = networkEvents != 0 ? s : -1;
    event->networkEvents = networkEvents;
    return 0;
}

int WSAEnumNetworkEvents(SOCKET s, HANDLE handle, WSANETWORKEVENTS* events)
{
    auto* object = FromHandle(handle);
    if (events == nullptr || (object != nullptr && object->Kind() != ObjectKind::kSocketEvent)) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    pollfd p {s, POLLIN, 0};
    if (poll(&p, 1, 0) < 0 || (p.revents & POLLNVAL)) {
        errno = ENOTSOCK;
        return SOCKET_ERROR;
    }
    *events = WSANETWORKEVENTS {};
    if (p.revents & (POLLIN | POLLERR))
        events->lNetworkEvents |= FD_READ;
    if (object != nullptr)
        static_cast<EventObject*>(object)->Reset();
    return 0;
}

int WaitSocketWritable(SOCKET s, DWORD milliseconds)
{
    pollfd p {s, POLLOUT, 0};
    int rc;
    do {
        rc = poll(&p, 1, milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 || (p.revents & POLLNVAL))
        return SOCKET_ERROR;
    return rc == 0 ? 0 : ((p.revents & POLLOUT) ? 1 : SOCKET_ERROR);
}
