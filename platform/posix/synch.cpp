#include "platform/synch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/posix/kernel_object.h"

namespace platform_detail {

EventObject::EventObject(ObjectKind kind, bool manualReset, bool initialState)
    : KernelObject(kind)
    , fd_(eventfd(initialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC))
    , manualReset_(manualReset)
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
}

void EventObject::Reset()
{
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

bool SocketReadable(int fd)
{
    pollfd p {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLERR | POLLHUP));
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
    std::vector<EventObject*> events(count);
    std::vector<pollfd> fds;
    fds.reserve(count * 2);
    for (DWORD i = 0; i < count; ++i) {
        events[i] = AsEvent(handles[i]);
        if (events[i] == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds.push_back({events[i]->Fd(), POLLIN, 0});
        if (events[i]->socketFd >= 0)
            fds.push_back({events[i]->socketFd, POLLIN, 0});
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Serve the lowest signalled index. An auto-reset event is consumed here; if another
        // waiter consumed it first, it no longer counts and the scan goes on.
        for (DWORD i = 0; i < count; ++i) {
            EventObject* event = events[i];
            bool socketReady = event->socketFd >= 0 && SocketReadable(event->socketFd);
            if (socketReady)
                return WAIT_OBJECT_0 + i;
            if (!event->IsSignalled())
                continue;
            if (event->ManualReset() || event->TryConsume()) {
                event->Acquire();
                return WAIT_OBJECT_0 + i;
            }
        }
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return WAIT_TIMEOUT;
            timeout = static_cast<int>(left);
        }
        for (auto& p : fds)
            p.revents = 0;
        int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
        if (ready < 0 && errno != EINTR) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // A socket closed while its read notification is still waited on never signals again,
        // as on Windows; leaving it in the poll set would make the wait spin.
        for (auto& p : fds) {
            if (p.revents & POLLNVAL)
                p.fd = -1;
        }
    }
}
