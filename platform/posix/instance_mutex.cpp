#include "platform/instance_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/kernel_object.h"

namespace {

using StatBuffer = struct stat;

class MutexObject : public platform_detail::KernelObject
{
public:
    explicit MutexObject(int fd)
        : KernelObject(platform_detail::ObjectKind::kMutex)
        , fd_(fd)
    {
    }
    ~MutexObject() override { close(fd_); }

private:
    int fd_;
};

// A folder only this user can change: a lock file in a folder that others can write could be
// replaced or held by them, which would keep the program from starting.
bool PrivateFolder(const std::string& path)
{
    StatBuffer info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The user's runtime directory, else a private per-user folder under /tmp; empty when neither is
// safe to use.
std::string RuntimeDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && PrivateFolder(runtime))
        return runtime;
    std::string fallback = "/tmp/rd-" + std::to_string(geteuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return PrivateFolder(fallback) ? fallback : std::string();
}

// Letters, digits, "-" and "." stay; every other character becomes "_" and its code in hex, so
// that distinct names give distinct files.
std::string SafeFileName(LPCWSTR name)
{
    std::string out;
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        bool plain = (*c >= L'A' && *c <= L'Z') || (*c >= L'a' && *c <= L'z') || (*c >= L'0' && *c <= L'9')
            || *c == L'-' || *c == L'.';
        if (plain) {
            out += static_cast<char>(*c);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "_%x", static_cast<unsigned>(*c));
            out += code;
        }
    }
    return out;
}

} // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL, LPCWSTR name)
{
    if (name == nullptr || *name == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string folder = RuntimeDirectory();
    std::string file = SafeFileName(name);
    if (folder.empty() || file.size() > 200) {
        SetLastError(folder.empty() ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = folder + "/" + file + ".lock";
    // O_CLOEXEC: a child process must not inherit, and so keep, the lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno != EWOULDBLOCK) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    SetLastError(locked == 0 ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return new MutexObject(fd);
}
