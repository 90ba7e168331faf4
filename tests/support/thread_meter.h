#pragma once
// What one thread has used: its CPU time and its voluntary wake-ups. A test notes the thread from
// inside it (NoteCurrentThread, once) and reads the figures from any thread. Header only.
//
// Linux: the thread's CPU clock and /proc's count of voluntary context switches. Windows: the
// thread's times (GetThreadTimes); Windows keeps no count of a thread's wake-ups, so Wakeups()
// gives -1 there, as it does before the thread is noted.

#include <chrono>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

namespace rd_test {

class ThreadMeter
{
public:
    ThreadMeter() = default;
    ThreadMeter(const ThreadMeter&) = delete;
    ThreadMeter& operator=(const ThreadMeter&) = delete;
#ifdef _WIN32
    ~ThreadMeter()
    {
        if (thread_ != nullptr)
            CloseHandle(thread_);
    }
#endif

    bool Noted() const
    {
        return noted_;
    }

    // Called on the thread to be measured; later calls change nothing.
    void NoteCurrentThread()
    {
        if (noted_)
            return;
#ifdef _WIN32
        noted_ = DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread_,
                                 THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0)
            != 0;
#else
        noted_ = pthread_getcpuclockid(pthread_self(), &clock_) == 0;
        tid_ = static_cast<pid_t>(syscall(SYS_gettid));
#endif
    }

    // CPU time the thread has used so far; zero before it was noted.
    std::chrono::nanoseconds CpuTime() const
    {
        if (!noted_)
            return {};
#ifdef _WIN32
        FILETIME created, ended, kernel, user;
        if (!GetThreadTimes(thread_, &created, &ended, &kernel, &user))
            return {};
        auto ticks = [](const FILETIME& t) {
            return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
#else
        timespec used {};
        if (clock_gettime(clock_, &used) != 0)
            return {};
        return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
#endif
    }

    // How often the thread has gone to sleep and woken so far; -1 when unknown.
    long Wakeups() const
    {
#ifdef _WIN32
        return -1;
#else
        if (!noted_ || tid_ <= 0)
            return -1;
        std::ifstream status("/proc/self/task/" + std::to_string(tid_) + "/status");
        std::string line;
        const std::string key = "voluntary_ctxt_switches:";
        while (std::getline(status, line)) {
            if (line.compare(0, key.size(), key) == 0)
                return std::stol(line.substr(key.size()));
        }
        return -1;
#endif
    }

private:
    bool noted_ = false;
#ifdef _WIN32
    HANDLE thread_ = nullptr;
#else
    clockid_t clock_ {};
    pid_t tid_ = 0;
#endif
};

} // namespace rd_test
