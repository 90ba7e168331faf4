// Waits on several handles: the lowest signalled index is served, auto-reset events are reset
// only by the wait that serves them, and a socket's readiness takes part in the same wait.
#include <gtest/gtest.h>

#include "platform/synch.h"
#include "platform/thread.h"
#include "platform/winsock.h"

namespace {

struct Events {
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE autoA = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE autoB = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Events()
    {
        CloseHandle(manual);
        CloseHandle(autoA);
        CloseHandle(autoB);
    }
};

TEST(WaitForMultipleObjects, ServesLowestSignalledIndexAndKeepsTheOthersSignalled)
{
    Events e;
    HANDLE handles[] = {e.manual, e.autoA, e.autoB};
    SetEvent(e.autoB);
    SetEvent(e.autoA);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, ManualResetStaysSignalledAcrossWaits)
{
    Events e;
    HANDLE handles[] = {e.manual, e.autoA};
    SetEvent(e.manual);
    SetEvent(e.autoA);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0);
    // The auto-reset event was never served, so it is still signalled.
    EXPECT_EQ(WaitForSingleObject(e.autoA, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.autoA, 0), WAIT_TIMEOUT);
    ResetEvent(e.manual);
    EXPECT_EQ(WaitForSingleObject(e.manual, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, TimesOutAfterTheGivenTime)
{
    Events e;
    uint64_t start = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(e.autoA, 50), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount64() - start, 45u);
}

TEST(WaitForMultipleObjects, WakesForAnEventSetByAnotherThread)
{
    Events e;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID event) -> DWORD {
            Sleep(20);
            SetEvent(static_cast<HANDLE>(event));
            return 7;
        },
        e.autoB, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    HANDLE handles[] = {e.autoA, e.autoB};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 5000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
}

TEST(WaitForMultipleObjects, SocketReadNotificationTakesPartInTheSameWait)
{
    Events e;
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);

    HANDLE readable = WSACreateEvent();
    ASSERT_EQ(WSAEventSelect(receiver, readable, FD_READ), 0);
    HANDLE handles[] = {readable, e.manual, e.autoA};
    SetEvent(e.autoA);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);

    char byte = 'x';
    sendto(sender, &byte, 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    SetEvent(e.manual);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 1000), WAIT_OBJECT_0);
    WSANETWORKEVENTS events{};
    ASSERT_EQ(WSAEnumNetworkEvents(receiver, readable, &events), 0);
    EXPECT_TRUE(events.lNetworkEvents & FD_READ);
    char got = 0;
    EXPECT_EQ(recvfrom(receiver, &got, 1, 0, nullptr, nullptr), 1);
    // Drained: the manual event comes next.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);

    WSACloseEvent(readable);
    closesocket(receiver);
    closesocket(sender);
}

} // namespace
