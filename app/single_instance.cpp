#include "app/single_instance.h"

#include "platform/instance_mutex.h"
#include "platform/synch.h"

bool AcquireSingleInstance(const wchar_t* name)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex); // owns nothing: another instance holds the lock
        return false;
    }
    // The first instance's handle is deliberately never closed: the lock must outlive every
    // window, until the process ends.
    return true;
}
