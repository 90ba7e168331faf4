#include "platform/instance_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/kernel_object.h"

namespace {

class MutexObject : public platform_detail::KernelObject {
public:
    explicit MutexObject(int fd) : KernelObject(platform_detail::ObjectKind::Mutex), fd_(fd) {}
    ~MutexObject() override { close(fd_); }

private:
    int fd_;
};

std::string RuntimeDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0')
        return runtime;
    std::string fallback = "/tmp/rd-" + std::to_string(getuid());
    mkdir(fallback.c_str(), 0700);
    return fallback;
}

std::string SafeFileName(LPCWSTR name)
{
    std::string out;
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        bool plain = (*c >= L'A' && *c <= L'Z') || (*c >= L'a' && *c <= L'z') || (*c >= L'0' && *c <= L'9') ||
                     *c == L'_' || *c == L'-' || *c == L'.';
        out += plain ? static_cast<char>(*c) : '_';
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
    std::string path = RuntimeDirectory() + "/" + SafeFileName(name) + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    bool owned = flock(fd, LOCK_EX | LOCK_NB) == 0;
    SetLastError(owned ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return new MutexObject(fd);
}
