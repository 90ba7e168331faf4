#include "platform/synch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/posix/kernel_object.h"

namespace platform_detail {

EventObject::EventObject(ObjectKind kind, bool manualReset, bool initialState)
    : KernelObject(kind)
    , fd_(eventfd(initialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC))
    , manualReset_(manualReset)
    , maybeSet_(initialState)
{
}

EventObject::~EventObject()
{
    if (fd_ >= 0)
        close(fd_);
}

void EventObject::Set()
{
    // The counter only needs to be non-zero; a second set before a wait is the same signal.
    sets_.fetch_add(1, std::memory_order_release);
    uint64_t one = 1;
    ssize_t written = write(fd_, &one, sizeof one);
    (void)written;
    // After the write: a reset that does not see the mark yet came before this set was done.
    maybeSet_.store(true, std::memory_order_release);
}

void EventObject::Reset()
{
    // An event that was not set since the last reset has nothing to read (a socket notification
    // is reset after every wake-up, mostly without having been set).
    if (!maybeSet_.exchange(false, std::memory_order_acq_rel))
        return;
    uint64_t value = 0;
    ssize_t got = read(fd_, &value, sizeof value);
    (void)got;
}

bool EventObject::TryConsume()
{
    uint64_t value = 0;
    return read(fd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

bool EventObject::IsSignalled() const
{
    pollfd p {fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

KernelObject* FromHandle(HANDLE handle)
{
    return static_cast<KernelObject*>(handle);
}

} // namespace platform_detail

using platform_detail::EventObject;
using platform_detail::FromHandle;
using platform_detail::KernelObject;
using platform_detail::ObjectKind;

namespace {

EventObject* AsEvent(HANDLE handle)
{
    KernelObject* object = FromHandle(handle);
    if (object == nullptr)
        return nullptr;
    // Threads and socket notifications are event objects underneath; the mutex is not waitable.
    return object->Kind() == ObjectKind::kMutex ? nullptr : static_cast<EventObject*>(object);
}

} // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL bManualReset, BOOL bInitialState, LPCWSTR name)
{
    if (name != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* event = new EventObject(ObjectKind::kEvent, bManualReset != FALSE, bInitialState != FALSE);
    if (event->Fd() < 0) {
        delete event;
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return event;
}

BOOL SetEvent(HANDLE handle)
{
    EventObject* event = AsEvent(handle);
    if (event == nullptr)
        return FALSE;
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    EventObject* event = AsEvent(handle);
    if (event == nullptr)
        return FALSE;
    event->Reset();
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    KernelObject* object = FromHandle(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Release();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL bWaitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr || bWaitAll != FALSE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Each handle's event descriptor, then its socket's when it is a socket read notification:
    // eventAt[i] and socketAt[i] are their indexes in fds (socketAt[i] -1 without a socket).
    EventObject* events[MAXIMUM_WAIT_OBJECTS];
    nfds_t eventAt[MAXIMUM_WAIT_OBJECTS];
    int socketAt[MAXIMUM_WAIT_OBJECTS];
    pollfd fds[2 * MAXIMUM_WAIT_OBJECTS];
    nfds_t polled = 0;
    for (DWORD i = 0; i < count; ++i) {
        events[i] = AsEvent(handles[i]);
        if (events[i] == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        eventAt[i] = polled;
        fds[polled++] = pollfd {events[i]->Fd(), POLLIN, 0};
        socketAt[i] = -1;
        if (events[i]->socketFd >= 0) {
            socketAt[i] = static_cast<int>(polled);
            fds[polled++] = pollfd {events[i]->socketFd, POLLIN, 0};
        }
    }

    // One poll() over every descriptor, blocking at once: a handle that is already signalled makes
    // it return without waiting, so no handle is looked at on its own first.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (bool first = true;; first = false) {
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 && !first)
                return WAIT_TIMEOUT;
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        for (nfds_t k = 0; k < polled; ++k)
            fds[k].revents = 0;
        const int ready = poll(fds, polled, timeout);
        if (ready < 0 && errno != EINTR) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Serve the lowest signalled index. An auto-reset event is consumed here; if another
        // waiter consumed it first, it no longer counts and the scan goes on.
        for (DWORD i = 0; ready > 0 && i < count; ++i) {
            EventObject* event = events[i];
            if (socketAt[i] >= 0 && (fds[socketAt[i]].revents & (POLLIN | POLLERR | POLLHUP)))
                return WAIT_OBJECT_0 + i;
            if ((fds[eventAt[i]].revents & POLLIN) == 0)
                continue;
            if (event->ManualReset() || event->TryConsume()) {
                event->Acquire();
                return WAIT_OBJECT_0 + i;
            }
        }
        // A socket closed while its read notification is still waited on never signals again,
        // as on Windows; leaving it in the poll set would make the wait spin.
        for (nfds_t k = 0; k < polled; ++k) {
            if (fds[k].revents & POLLNVAL)
                fds[k].fd = -1;
        }
    }
}
