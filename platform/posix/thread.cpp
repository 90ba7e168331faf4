#include "platform/thread.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/posix/kernel_object.h"

using platform_detail::EventObject;
using platform_detail::FromHandle;
using platform_detail::ObjectKind;

namespace {

// The thread's handle: an event that is set when the procedure returns. The running thread holds
// its own reference, so the handle may be closed before the thread ends.
class ThreadObject : public EventObject
{
public:
    ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter)
        : EventObject(ObjectKind::kThread, true, false)
        , start_(start)
        , parameter_(parameter)
    {
    }
    std::atomic<DWORD> exitCode {STILL_ACTIVE};

    static void* Run(void* self)
    {
        auto* thread = static_cast<ThreadObject*>(self);
        thread->exitCode.store(thread->start_(thread->parameter_));
        thread->Set();
        thread->Release();
        return nullptr;
    }

private:
    LPTHREAD_START_ROUTINE start_;
    LPVOID parameter_;
};

} // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId)
{
    if (start == nullptr || creationFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* thread = new ThreadObject(start, parameter);
    thread->AddRef(); // the running thread's reference
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, stackSize);
    pthread_t id;
    int rc = pthread_create(&id, &attr, &ThreadObject::Run, thread);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // Two references were taken (new's and the running thread's); the second release frees it.
        thread->Release(); // NOLINT(clang-analyzer-cplusplus.NewDelete)
        thread->Release(); // NOLINT(clang-analyzer-cplusplus.NewDelete)
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = static_cast<DWORD>(reinterpret_cast<uintptr_t>(thread));
    return thread;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode)
{
    auto* object = FromHandle(handle);
    if (object == nullptr || object->Kind() != ObjectKind::kThread || exitCode == nullptr)
        return FALSE;
    *exitCode = static_cast<ThreadObject*>(object)->exitCode.load();
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    timespec t {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) { }
}

uint64_t GetTickCount64()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

void ExitProcess(UINT exitCode)
{
    std::fflush(nullptr);
    _exit(static_cast<int>(exitCode));
}
