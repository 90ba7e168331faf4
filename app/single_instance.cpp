#include "app/single_instance.h"

#include <vector>

#include "platform/instance_mutex.h"
#include "platform/synch.h"

namespace {
// Locks this process holds, deliberately never closed: each must outlive every window, until the
// process ends and the system releases it. (The program takes one; tests may take several names.)
std::vector<HANDLE>& HeldLocks()
{
    static auto* held = new std::vector<HANDLE>(); // never destroyed, like the locks
    return *held;
}
} // namespace

bool AcquireSingleInstance(const wchar_t* name)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    if (mutex == nullptr)
        return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex); // owns nothing: another instance holds the lock
        return false;
    }
    HeldLocks().push_back(mutex);
    return true;
}
