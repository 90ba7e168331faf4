#include "platform/multicast_receive_socket.h"

// Windows delivers a group's datagrams to a socket bound to a unicast address of the interface
// that joined the group, so the address's receive socket is one socket here; groupSocket_ stays
// INVALID_SOCKET.

namespace {

// Keeps the Winsock error across clean-up calls so that WSAGetLastError() reports the step that
// failed.
class WsaErrorKeeper
{
public:
    WsaErrorKeeper()
        : saved_(WSAGetLastError())
    {
    }
    ~WsaErrorKeeper() { WSASetLastError(saved_); }

private:
    int saved_;
};

// The zero time-out makes select() a poll that returns at once; a select() error counts as not
// readable.
bool Readable(SOCKET s)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval now {};
    return select(0, &readable, nullptr, nullptr, &now) > 0;
}

} // namespace

int MulticastReceiveSocket::Open(in_addr address, in_addr group, uint16_t port)
{
    // Reopening must not leak the earlier socket; after a failed Open the object is therefore
    // closed, whatever it held before.
    Close();
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return SOCKET_ERROR;
    BOOL on = TRUE;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = htons(port);
    ip_mreq membership {};
    membership.imr_multiaddr = group;
    membership.imr_interface = address;
    u_long nonBlocking = 1;
    // SO_REUSEADDR only affects a bind that comes after it. The chain stops at the first step that
    // fails, so the error kept below is that step's.
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on) != 0
        || bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&membership), sizeof membership)
            != 0
        || ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        WsaErrorKeeper keep;
        closesocket(s);
        return SOCKET_ERROR;
    }
    addressSocket_ = s;
    return 0;
}

int MulticastReceiveSocket::RecvFrom(char* buffer, int length, sockaddr_in* from)
{
    if (!IsOpen() || buffer == nullptr || length < 0) {
        WSASetLastError(!IsOpen() ? WSAENOTSOCK : WSAEINVAL);
        return SOCKET_ERROR;
    }
    sockaddr_in sender {};
    int senderLength = sizeof sender;
    // With nothing queued this fails with WSAEWOULDBLOCK instead of waiting, and from stays
    // untouched. A result of 0 is an empty datagram, not a closed connection.
    int n = recvfrom(addressSocket_, buffer, length, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (n == SOCKET_ERROR)
        return SOCKET_ERROR;
    if (from != nullptr)
        *from = sender;
    return n;
}

bool MulticastReceiveSocket::HasData() const
{
    return IsOpen() && Readable(addressSocket_);
}

int MulticastReceiveSocket::Close()
{
    int result = 0;
    // Closing the socket drops its membership.
    if (addressSocket_ != INVALID_SOCKET && closesocket(addressSocket_) != 0)
        result = SOCKET_ERROR;
    // Reset even when closesocket() failed, so a second Close finds nothing to close and returns
    // 0.
    addressSocket_ = INVALID_SOCKET;
    groupSocket_ = INVALID_SOCKET;
    return result;
}

namespace {

// Waits for the stop event or a datagram on any of the sockets: one read notification for all of
// them (select() cannot watch an event). kWaitStopped, 1 when a socket may be readable, 0 on
// time-out, SOCKET_ERROR.
int WaitReadableOrStopped(MulticastReceiveSocket* const* sockets, size_t count, DWORD milliseconds, HANDLE stopEvent)
{
    if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0)
        return kWaitStopped;
    WSAEVENT readEvent = WSACreateEvent();
    if (readEvent == WSA_INVALID_EVENT)
        return SOCKET_ERROR;
    size_t selected = 0;
    int result = 0;
    for (; selected < count; ++selected) {
        // A datagram already queued signals the event at once.
        if (WSAEventSelect(sockets[selected]->AddressSocket(), readEvent, FD_READ) != 0) {
            result = SOCKET_ERROR;
            break;
        }
    }
    if (result == 0) {
        HANDLE handles[] = {stopEvent, readEvent};
        DWORD woken = WaitForMultipleObjects(2, handles, FALSE, milliseconds);
        if (woken == WAIT_OBJECT_0)
            result = kWaitStopped;
        else if (woken == WAIT_OBJECT_0 + 1)
            result = 1;
        else if (woken != WAIT_TIMEOUT)
            result = SOCKET_ERROR;
    }
    WsaErrorKeeper keep;
    // Detached again; the sockets stay non-blocking, as they were opened.
    for (size_t i = 0; i < selected; ++i)
        WSAEventSelect(sockets[i]->AddressSocket(), nullptr, 0);
    WSACloseEvent(readEvent);
    return result;
}

} // namespace

int WaitReadable(MulticastReceiveSocket* const* sockets, size_t count, DWORD milliseconds, bool* ready,
                 HANDLE stopEvent)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && sockets == nullptr)) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    fd_set readable;
    FD_ZERO(&readable);
    for (size_t i = 0; i < count; ++i) {
        if (sockets[i] == nullptr || !sockets[i]->IsOpen()) {
            WSASetLastError(WSAENOTSOCK);
            return SOCKET_ERROR;
        }
        FD_SET(sockets[i]->AddressSocket(), &readable);
    }
    if (stopEvent != nullptr) {
        int woken = WaitReadableOrStopped(sockets, count, milliseconds, stopEvent);
        if (woken != 1)
            return woken;
        milliseconds = 0; // which sockets hold data: the select below, without waiting
    }
    timeval limit {};
    timeval* timeout = nullptr;
    if (milliseconds != INFINITE) {
        limit.tv_sec = static_cast<long>(milliseconds / 1000);
        limit.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
        timeout = &limit;
    }
    if (count == 0) {
        // select() refuses three empty sets on Windows; an empty wait is a plain time-out.
        Sleep(milliseconds);
        return 0;
    }
    int rc = select(0, &readable, nullptr, nullptr, timeout);
    if (rc == SOCKET_ERROR)
        return SOCKET_ERROR;
    int readableCount = 0;
    for (size_t i = 0; i < count; ++i) {
        bool has = FD_ISSET(sockets[i]->AddressSocket(), &readable) != 0;
        if (ready != nullptr)
            ready[i] = has;
        readableCount += has ? 1 : 0;
    }
    return readableCount;
}
