// Local files that are not what they should be, in the place of a settings file (or any small
// file read whole): refused without waiting when they are not regular files, and read within a
// small multiple of their size when they are. Each case runs in a child process with a deadline
// and a data-memory limit, so a read that blocks or balloons fails the case instead of the run.
// On Windows (no copy of a running process, no FIFOs or Unix sockets) the rows that Windows has
// run the whole-file reader on a thread with the deadline only; the profile functions there are the system's own, so
// the settings rows are Linux's.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/profile.h"
#include "platform/regular_file.h"
#include "tests/support/bounded_child.h"
#include "tests/support/test_platform.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMiB = 1024 * 1024;
// The settings reader's cap on a file's size.
constexpr size_t kProfileCap = 16 * kMiB;
// What one read of a file at the cap may cost the child in data memory: a small multiple of the
// file's size, with room for the test program itself.
constexpr size_t kDataLimit = 6 * kProfileCap;
// Tells a read that waits for ever from one that ends: far beyond what the slowest build (debug
// with sanitizers) takes for a file at the cap.
constexpr int kDeadlineMs = 120000;

class HostileFolder
{
public:
    HostileFolder()
    {
        dir_ = fs::temp_directory_path() / ("rd_hostile_" + std::to_string(std::random_device {}()));
        fs::create_directories(dir_);
    }
    ~HostileFolder()
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

// Each maker puts something at path (or nothing) and says whether it could.
using Maker = std::function<bool(const std::string& path)>;

#ifndef _WIN32
bool MakeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0600) == 0;
}
#endif

bool MakeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// A file of lineCount blank lines, then tail.
bool MakeBlankLines(const std::string& path, size_t lineCount, const std::string& tail)
{
    std::string bytes(lineCount, '\n');
    return MakeFile(path, bytes + tail);
}

// Sparse where the file system allows: the length is set, nothing is written.
bool MakeSparse(const std::string& path, size_t size)
{
    if (!MakeFile(path, ""))
        return false;
    std::error_code error;
    fs::resize_file(path, size, error);
    return !error;
}

#ifndef _WIN32
// The socket's descriptor is left open for the test's life; the path is what matters.
bool MakeSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}
#endif

struct HostileCase
{
    const char* name;
    Maker make;
    FileReadStatus status; // of ReadRegularFile with the settings reader's cap
    int languageIndex; // what the settings reader gives (the default is 7)
};

// Failures name the row, not its bytes.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kSetting = "[PREFER]\nLanguageIndex=1\n";

const HostileCase kCases[] = {
    {.name = "Directory",
     .make = [](const std::string& path) { return fs::create_directory(path); },
     .status = FileReadStatus::kNotRegular,
     .languageIndex = 7},
#ifndef _WIN32
    {.name = "FifoWithoutAWriter", .make = MakeFifo, .status = FileReadStatus::kNotRegular, .languageIndex = 7},
    {.name = "SymbolicLinkToAFifo",
     .make =
         [](const std::string& path) {
             return MakeFifo(path + ".fifo") && symlink((path + ".fifo").c_str(), path.c_str()) == 0;
         },
     .status = FileReadStatus::kNotRegular,
     .languageIndex = 7},
    {.name = "SymbolicLinkToADevice",
     .make = [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; },
     .status = FileReadStatus::kNotRegular,
     .languageIndex = 7},
    {.name = "UnixSocket", .make = MakeSocket, .status = FileReadStatus::kNotRegular, .languageIndex = 7},
#endif
    {.name = "Missing",
     .make = [](const std::string&) { return true; },
     .status = FileReadStatus::kMissing,
     .languageIndex = 7},
    {.name = "Empty",
     .make = [](const std::string& path) { return MakeFile(path, ""); },
     .status = FileReadStatus::kRead,
     .languageIndex = 7},
    {.name = "Plain",
     .make = [](const std::string& path) { return MakeFile(path, kSetting); },
     .status = FileReadStatus::kRead,
     .languageIndex = 1},
    {.name = "BlankLinesUpToTheCap",
     .make = [](const std::string& path) { return MakeBlankLines(path, kProfileCap, ""); },
     .status = FileReadStatus::kRead,
     .languageIndex = 7},
    {.name = "TheSettingAfterBlankLinesUpToTheCap",
     .make = [](const std::string& path) { return MakeBlankLines(path, kProfileCap - kSetting.size(), kSetting); },
     .status = FileReadStatus::kRead,
     .languageIndex = 1},
    {.name = "ShortKeyLinesUpToTheCap",
     .make =
         [](const std::string& path) {
             std::string lines;
             lines.reserve(kProfileCap);
             lines += "[PREFER]\n";
             while (lines.size() + 2 <= kProfileCap - kSetting.size())
                 lines += "k\n";
             return MakeFile(path, lines + "LanguageIndex=1\n");
         },
     .status = FileReadStatus::kRead,
     .languageIndex = 1},
    {.name = "OneByteOverTheCap",
     .make = [](const std::string& path) { return MakeSparse(path, kProfileCap + 1); },
     .status = FileReadStatus::kTooLarge,
     .languageIndex = 7},
    {.name = "FarOverTheCap",
     // Wine would not extend a file to 64 GiB; 5 GiB still needs more than a 32-bit size there.
     .make = [](const std::string& path) { return MakeSparse(path, (rd_test::kOnWindows ? 5 : 64) * 1024 * kMiB); },
     .status = FileReadStatus::kTooLarge,
     .languageIndex = 7},
};

class HostileFile : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        path_ = folder_.Path("setting.ini");
        ASSERT_TRUE(GetParam().make(path_)) << "could not make the file";
    }

    HostileFolder folder_;
    std::string path_;
};

TEST_P(HostileFile, IsRefusedOrReadWithoutWaitingAndWithinBoundedMemory)
{
    const HostileCase& c = GetParam();
    const std::string path = path_;
    const rd_test::ChildOutcome read = rd_test::RunInBoundedChild(
        [&] {
            std::string bytes;
            return ReadRegularFile(path, kProfileCap, bytes) == c.status ? 0 : 1;
        },
        {.timeoutMs = kDeadlineMs, .dataBytes = kDataLimit});
    EXPECT_TRUE(read.Succeeded()) << "ReadRegularFile: " << read.Describe();

#ifndef _WIN32
    const std::wstring widePath(path.begin(), path.end());
    const rd_test::ChildOutcome setting = rd_test::RunInBoundedChild(
        [&] {
            UINT index = GetPrivateProfileIntW(L"PREFER", L"LanguageIndex", 7, widePath.c_str());
            return index == static_cast<UINT>(c.languageIndex) ? 0 : 1;
        },
        {.timeoutMs = kDeadlineMs, .dataBytes = kDataLimit});
    EXPECT_TRUE(setting.Succeeded()) << "reading LanguageIndex: " << setting.Describe();

    // What cannot be read is never replaced by a write either: its content would be lost.
    if (c.status == FileReadStatus::kRead || c.status == FileReadStatus::kMissing)
        return;
    struct stat before
    {
    };
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    const rd_test::ChildOutcome write = rd_test::RunInBoundedChild(
        [&] { return WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", L"1", widePath.c_str()) ? 1 : 0; },
        {.timeoutMs = kDeadlineMs, .dataBytes = kDataLimit});
    EXPECT_TRUE(write.Succeeded()) << "a write over it: " << write.Describe() << " (exit 1: it was written)";
    struct stat after
    {
    };
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
