// A second process for the single-instance tests:
//   instance_lock_helper try NAME    exit 0 when the lock was taken, 1 when refused, 2 on error
//   instance_lock_helper hold NAME   takes the lock, prints "held" or "refused", then keeps the
//                                    lock until its standard input closes
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/instance_mutex.h"
#include "platform/synch.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::string narrow = argv[2];
    std::wstring name(narrow.begin(), narrow.end());
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    if (mutex == nullptr)
        return 2;
    bool refused = GetLastError() == ERROR_ALREADY_EXISTS;
    if (std::strcmp(argv[1], "hold") == 0) {
        std::printf("%s\n", refused ? "refused" : "held");
        std::fflush(stdout);
        while (std::getchar() != EOF) { }
    }
    CloseHandle(mutex);
    return refused ? 1 : 0;
}
