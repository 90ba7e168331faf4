// The single-instance lock across processes: a second process is refused while the first holds
// the name, and the name is free again once the holder ends, however it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/instance_mutex.h"
#include "platform/synch.h"

extern char** environ;

namespace {

// A name of its own per test, so parallel runs of this binary never meet.
std::string UniqueName()
{
    static std::atomic<int> counter {0};
    return "rd_instance_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

int RunHelper(const char* mode, const std::string& name)
{
    const char* argv[] = {RD_INSTANCE_LOCK_HELPER, mode, name.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, RD_INSTANCE_LOCK_HELPER, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A helper process that holds the lock until its input closes or it is killed.
class Holder
{
public:
    explicit Holder(const std::string& name)
    {
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        const char* argv[] = {RD_INSTANCE_LOCK_HELPER, "hold", name.c_str(), nullptr};
        if (posix_spawn(&pid_, RD_INSTANCE_LOCK_HELPER, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fdopen(fromChild[0], "r");
    }
    ~Holder()
    {
        End();
        if (output_ != nullptr)
            std::fclose(output_);
    }
    // "held" or "refused", once the helper has tried.
    std::string Report()
    {
        char line[32] = {};
        if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr)
            return "";
        std::string text = line;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    void End()
    {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
        Reap();
    }
    void Kill()
    {
        if (pid_ > 0)
            kill(pid_, SIGKILL);
        Reap();
    }

private:
    void Reap()
    {
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
};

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
