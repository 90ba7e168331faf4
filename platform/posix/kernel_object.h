#pragma once
// Internal: what a HANDLE of this layer points to. Not for use above platform/.

#include <atomic>

#include "platform/posix/win_types.h"

namespace platform_detail {

enum class ObjectKind { kEvent, kThread, kMutex, kSocketEvent };

// A waitable object: one descriptor that poll() reports readable while the object is signalled.
// Events and threads use an eventfd; a socket read notification polls its socket's descriptor
// beside its own eventfd.
class KernelObject
{
public:
    explicit KernelObject(ObjectKind kind)
        : kind_(kind)
    {
    }
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    ObjectKind Kind() const { return kind_; }
    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    ObjectKind kind_;
    std::atomic<int> refs_ {1};
};

// An event (also the end-of-thread signal and the socket notification's own part).
class EventObject : public KernelObject
{
public:
    EventObject(ObjectKind kind, bool manualReset, bool initialState);
    ~EventObject() override;

    int Fd() const { return fd_; }
    bool ManualReset() const { return manualReset_; }
    void Set();
    void Reset();
    // Consumes the signal of an auto-reset event; false when another waiter took it first.
    bool TryConsume();
    bool IsSignalled() const;
    // Called by a wait that returns this event: what the setter did before set() happened before
    // what the waiter does next. The eventfd gives that order already; this says it in the memory
    // model too, so that race detectors, which do not see through the descriptor, see it as well.
    void Acquire() const { sets_.load(std::memory_order_acquire); }

    // For a socket read notification: the socket polled beside the event, -1 when none.
    int socketFd = -1;
    long networkEvents = 0;

private:
    int fd_;
    bool manualReset_;
    std::atomic<unsigned long> sets_ {0};
    std::atomic<bool> maybeSet_; // set since the last reset; a reset reads the descriptor only then
};

KernelObject* FromHandle(HANDLE handle);

} // namespace platform_detail
