// The current directory and the executable's path with Windows' buffer rules: the size needed
// (terminator included) when the buffer is too small, the length without it on success, and the
// executable's path cut to the buffer with ERROR_INSUFFICIENT_BUFFER.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "tests/support/test_platform.h"

namespace fs = std::filesystem;

namespace {

TEST(GetCurrentDirectoryW, ReportsTheSizeNeededThenCopies)
{
    std::wstring expected = fs::current_path().wstring();
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    ASSERT_EQ(needed, expected.size() + 1);
    std::vector<wchar_t> small(needed - 1, L'x');
    EXPECT_EQ(GetCurrentDirectoryW(needed - 1, small.data()), needed);
    EXPECT_EQ(small[0], L'x') << "nothing is copied into too small a buffer";
    std::vector<wchar_t> exact(needed);
    EXPECT_EQ(GetCurrentDirectoryW(needed, exact.data()), needed - 1);
    EXPECT_EQ(std::wstring(exact.data()), expected);
}

TEST(GetModuleFileNameW, GivesTheExecutableAndCutsToTheBuffer)
{
    // The full path of this test program: absolute, naming a file that exists, with the program's
    // own file name (.exe on Windows).
    std::vector<wchar_t> whole(4096);
    DWORD length = GetModuleFileNameW(nullptr, whole.data(), static_cast<DWORD>(whole.size()));
    ASSERT_GT(length, 0u);
    const std::wstring expected(whole.data(), length);
    const fs::path path(expected);
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(path.filename().string(), RD_TEST_PROGRAM_NAME);

    std::vector<wchar_t> buffer(expected.size() + 1);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())), expected.size());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(buffer.data()), expected);

    std::vector<wchar_t> cut(5, L'x');
    EXPECT_EQ(GetModuleFileNameW(nullptr, cut.data(), 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    if (rd_test::UnderWine()) {
        // Wine copies five characters and no terminator, as Windows XP did; Windows since Vista
        // and the Linux layer copy four and the terminator. Under Wine the copied part is checked.
        EXPECT_EQ(std::wstring(cut.data(), 4), expected.substr(0, 4));
    } else {
        EXPECT_EQ(std::wstring(cut.data()), expected.substr(0, 4));
    }

    EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 0), 0u);
}

} // namespace
