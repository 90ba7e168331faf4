#pragma once
// A full disk for the test process: a cap on the size of any file it writes (RLIMIT_FSIZE), so
// that a write past the cap fails as on a disk without room (EFBIG, the SIGXFSZ signal ignored).
// Linux only: Windows has no per-process cap on a file's size, so there Applied() is false and the
// test says why it skips. Header only; one object at a time, on the test's thread.

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace rd_test {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long bytes)
    {
#ifndef _WIN32
        if (getrlimit(RLIMIT_FSIZE, &before_) != 0)
            return;
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = before_;
        capped.rlim_cur = bytes;
        applied_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
#else
        (void)bytes;
#endif
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
#ifndef _WIN32
        if (applied_)
            setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousHandler_);
#endif
    }

    bool Applied() const
    {
        return applied_;
    }

private:
    bool applied_ = false;
#ifndef _WIN32
    rlimit before_ {};
    void (*previousHandler_)(int) = SIG_DFL;
#endif
};

} // namespace rd_test
