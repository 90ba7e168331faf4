#include "platform/log_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/xdg_folder.h"
#include "platform/text_conversion.h"

namespace {

constexpr const char* kProgramFolder = "remote-diagnostic";

} // namespace

bool GetLogFolder(std::wstring& folder)
{
    folder.clear();
    const std::string state = XdgBaseFolder("XDG_STATE_HOME", ".local/state");
    if (state.empty())
        return false;
    folder = WideFromUtf8(state + "/" + kProgramFolder);
    return !folder.empty();
}

bool CreateFolderWithParents(const std::wstring& folder)
{
    const std::string path = Utf8FromWide(folder);
    return !path.empty() && MakeFolderWithParents(path);
}

std::vector<std::wstring> RegularFileNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    const std::string path = Utf8FromWide(folder);
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir)) {
        struct stat info
        {
        };
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            names.push_back(WideFromUtf8(entry->d_name));
    }
    closedir(dir);
    return names;
}

bool RemoveFile(const std::wstring& path)
{
    const std::string narrow = Utf8FromWide(path);
    return !narrow.empty() && unlink(narrow.c_str()) == 0;
}

bool FileWriter::Open(const std::wstring& path, Mode mode)
{
    Close();
    const std::string narrow = Utf8FromWide(path);
    if (narrow.empty())
        return false;
    const int flags
        = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (mode == Mode::kCreateNew ? O_EXCL : O_TRUNC);
    const int fd = open(narrow.c_str(), flags, 0600);
    if (fd < 0)
        return false;
    // Only a regular file: a FIFO or a device in its place would stop or mislead the writer.
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

bool FileWriter::Write(const std::string& bytes)
{
    if (handle_ == kNone)
        return false;
    size_t done = 0;
    // Bounded: every round writes at least a byte or ends the loop.
    while (done < bytes.size()) {
        const ssize_t n = write(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FileWriter::Close()
{
    if (handle_ == kNone)
        return true;
    const bool kept = close(static_cast<int>(handle_)) == 0;
    handle_ = kNone;
    return kept;
}
