// The single-instance lock across processes: a second process is refused while the first holds
// the name, and the name is free again once the holder ends, however it ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/instance_mutex.h"
#include "platform/synch.h"
#include "tests/platform/instance_lock_process.h"
#include "tests/support/test_platform.h"

namespace {

// A name of its own per test, so parallel runs of this binary never meet.
std::string UniqueName()
{
    static std::atomic<int> counter {0};
    return "rd_instance_test_" + std::to_string(rd_test::ProcessId()) + "_" + std::to_string(counter++);
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

using rd_test::Holder;
using rd_test::RunHelper;

TEST(InstanceMutex, SecondProcessIsRefusedWhileTheFirstHoldsTheName)
{
    std::string name = UniqueName();
    HANDLE mine = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(RunHelper("try", name), 1);
    EXPECT_EQ(RunHelper("try", UniqueName()), 0) << "another name is not affected";
    CloseHandle(mine);
    EXPECT_EQ(RunHelper("try", name), 0);
}

TEST(InstanceMutex, NameIsFreeOnceTheHolderEnds)
{
    std::string name = UniqueName();
    Holder holder(name);
    ASSERT_EQ(holder.Report(), "held");
    HANDLE refused = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(refused);
    holder.End();
    HANDLE mine = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(mine);
}

TEST(InstanceMutex, NameIsFreeAfterTheHolderIsKilled)
{
    std::string name = UniqueName();
    Holder holder(name);
    ASSERT_EQ(holder.Report(), "held");
    Holder second(name);
    EXPECT_EQ(second.Report(), "refused");
    holder.Kill();
    if (rd_test::kOnWindows) {
        // Windows keeps a named mutex while any handle to it is open, the refused process's too:
        // the name stays taken until that process has ended as well. The Linux layer frees the
        // name with its owner.
        EXPECT_EQ(RunHelper("try", name), 1);
        second.End();
    }
    EXPECT_EQ(RunHelper("try", name), 0);
}

TEST(InstanceMutex, RefusedHandleOwnsNothing)
{
    std::string name = UniqueName();
    HANDLE first = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
    ASSERT_NE(first, nullptr);
    HANDLE second = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Closing the refused handle must not free the name the first one holds.
    CloseHandle(second);
    EXPECT_EQ(RunHelper("try", name), 1);
    CloseHandle(first);
}

TEST(InstanceMutex, NamesThatDifferOnlyInPunctuationAreDistinct)
{
    std::string base = UniqueName();
    HANDLE a = CreateMutexW(nullptr, TRUE, Wide(base + " x").c_str());
    ASSERT_NE(a, nullptr);
    HANDLE b = CreateMutexW(nullptr, TRUE, Wide(base + "_x").c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(a);
    CloseHandle(b);
}

} // namespace
