// Waits on several handles: the lowest signalled index is served, auto-reset events are reset
// only by the wait that serves them, and a socket's readiness takes part in the same wait.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/network_environment.h"
#include "platform/synch.h"
#include "platform/thread.h"
#include "platform/winsock.h"

namespace {

struct Events
{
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

// Set by another thread in the order 2, 1 while no one waits (the thread has ended before the
// wait begins): the wait serves the lower index first, whatever order they were set in.
TEST(WaitForMultipleObjects, EventsSetByAnotherThreadBeforeTheWaitAreServedLowestIndexFirst)
{
    Events e;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* events = static_cast<Events*>(p);
            SetEvent(events->autoB);
            SetEvent(events->autoA);
            return 0;
        },
        &e, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    HANDLE handles[] = {e.manual, e.autoA, e.autoB};
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
}

// A waiter already waiting when two events are set one after the other may wake on the first:
// the two sets are not one step, on Windows as here. What holds whatever the timing: it is served
// one of them, that one is reset, and the other stays signalled for the next wait.
TEST(WaitForMultipleObjects, AWaiterWokenBySeveralSetsTakesOneAndLeavesTheOthers)
{
    Events e;
    struct Waiter
    {
        Events* events;
        HANDLE waiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<DWORD> result {WAIT_FAILED};
    } waiter {&e};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* w = static_cast<Waiter*>(p);
            HANDLE handles[] = {w->events->autoA, w->events->autoB};
            SetEvent(w->waiting);
            w->result = WaitForMultipleObjects(2, handles, FALSE, 10000);
            return 0;
        },
        &waiter, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(waiter.waiting, 5000), WAIT_OBJECT_0);
    Sleep(20); // most likely blocked in its wait by now; the checks below hold either way
    SetEvent(e.autoB);
    SetEvent(e.autoA);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(waiter.waiting);
    const DWORD served = waiter.result.load();
    ASSERT_TRUE(served == WAIT_OBJECT_0 || served == WAIT_OBJECT_0 + 1) << served;
    HANDLE other = served == WAIT_OBJECT_0 ? e.autoB : e.autoA;
    HANDLE taken = served == WAIT_OBJECT_0 ? e.autoA : e.autoB;
    EXPECT_EQ(WaitForSingleObject(taken, 0), WAIT_TIMEOUT) << "the served event was reset";
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0) << "the other one stayed signalled";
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
    // Windows opens no socket before WSAStartup.
    ASSERT_TRUE(NetworkEnvironmentStart());
    Events e;
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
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
    WSANETWORKEVENTS events {};
    ASSERT_EQ(WSAEnumNetworkEvents(receiver, readable, &events), 0);
    EXPECT_TRUE(events.lNetworkEvents & FD_READ);
    char got = 0;
    EXPECT_EQ(recvfrom(receiver, &got, 1, 0, nullptr, nullptr), 1);
    // Drained: the manual event comes next.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);

    WSACloseEvent(readable);
    closesocket(receiver);
    closesocket(sender);
    NetworkEnvironmentEnd();
}

// Two threads wait on one handle; returns how many of them were served within the wait.
int ServedWaiters(HANDLE event, DWORD waitMilliseconds, void (*signal)(HANDLE))
{
    struct Waiter
    {
        HANDLE event;
        DWORD wait;
        std::atomic<int>* served;
    };
    std::atomic<int> served {0};
    Waiter waiter {event, waitMilliseconds, &served};
    auto procedure = [](LPVOID p) -> DWORD {
        auto* w = static_cast<Waiter*>(p);
        if (WaitForSingleObject(w->event, w->wait) == WAIT_OBJECT_0)
            w->served->fetch_add(1);
        return 0;
    };
    HANDLE threads[] = {CreateThread(nullptr, 0, procedure, &waiter, 0, nullptr),
                        CreateThread(nullptr, 0, procedure, &waiter, 0, nullptr)};
    Sleep(30); // both waiters are blocked by now (the count below does not depend on it)
    signal(event);
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    return served.load();
}

TEST(WaitForMultipleObjects, OneSetOfAnAutoResetEventServesExactlyOneWaiter)
{
    Events e;
    EXPECT_EQ(ServedWaiters(e.autoA, 300, [](HANDLE h) { SetEvent(h); }), 1);
    EXPECT_EQ(WaitForSingleObject(e.autoA, 0), WAIT_TIMEOUT) << "the one signal was consumed";
}

TEST(WaitForMultipleObjects, AManualResetEventServesEveryWaiter)
{
    Events e;
    EXPECT_EQ(ServedWaiters(e.manual, 5000, [](HANDLE h) { SetEvent(h); }), 2);
    EXPECT_EQ(WaitForSingleObject(e.manual, 0), WAIT_OBJECT_0);
}

TEST(WaitForMultipleObjects, SettingTwiceBeforeAWaitIsOneSignal)
{
    Events e;
    SetEvent(e.autoA);
    SetEvent(e.autoA);
    EXPECT_EQ(WaitForSingleObject(e.autoA, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.autoA, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, AnEndedThreadStaysSignalledForEveryWait)
{
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 3; }, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// What a thread wrote before SetEvent, or before it ended, is the waiter's to read and free once
// the wait has served it (the ThreadSanitizer build checks that the wait says so).
TEST(WaitForMultipleObjects, WritesBeforeASetOrAnEndAreSeenByTheWaiter)
{
    struct Shared
    {
        HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        int beforeSet = 0;
        int beforeEnd = 0;
    };
    auto* shared = new Shared;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->beforeSet = 1;
            SetEvent(s->ready);
            Sleep(20);
            s->beforeEnd = 2;
            return 0;
        },
        shared, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(shared->ready, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(shared->beforeSet, 1);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(shared->beforeEnd, 2);
    CloseHandle(shared->ready);
    delete shared;
    CloseHandle(thread);
}

TEST(WaitForMultipleObjects, RejectsBadArguments)
{
    Events e;
    HANDLE handles[] = {e.autoA};
    EXPECT_EQ(WaitForMultipleObjects(0, handles, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, handles, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, handles, FALSE, 0), WAIT_FAILED);
}

TEST(WaitForMultipleObjects, EventSelectMakesTheSocketNonBlocking)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    HANDLE readable = WSACreateEvent();
    ASSERT_EQ(WSAEventSelect(s, readable, FD_READ), 0);
    char byte = 0;
    EXPECT_EQ(recvfrom(s, &byte, 1, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    WSACloseEvent(readable);
    closesocket(s);
}

// What the wait costs the processor meanwhile (sleeping, not spinning on the dead descriptor) is
// measured in bench/platform.
TEST(WaitForMultipleObjects, AClosedSocketsNotificationNeverSignals)
{
    Events e;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    HANDLE readable = WSACreateEvent();
    ASSERT_EQ(WSAEventSelect(s, readable, FD_READ), 0);
    closesocket(s);
    HANDLE handles[] = {readable, e.autoA};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 300), WAIT_TIMEOUT);
    SetEvent(e.autoA);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    WSACloseEvent(readable);
}

} // namespace
