// The current directory and the executable's path with Windows' buffer rules: the size needed
// (terminator included) when the buffer is too small, the length without it on success, and the
// executable's path cut to the buffer with ERROR_INSUFFICIENT_BUFFER.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory.h"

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
    std::wstring expected = fs::canonical("/proc/self/exe").wstring();
    std::vector<wchar_t> buffer(expected.size() + 1);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())), expected.size());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(buffer.data()), expected);

    std::vector<wchar_t> cut(5);
    EXPECT_EQ(GetModuleFileNameW(nullptr, cut.data(), 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(cut.data()), expected.substr(0, 4));

    EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 0), 0u);
}

} // namespace
