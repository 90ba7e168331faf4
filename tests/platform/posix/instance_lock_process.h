#pragma once
// The single-instance test's second process on Linux: instance_lock_helper started with
// posix_spawn, its input and output through pipes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace rd_test {

inline int ProcessId()
{
    return static_cast<int>(getpid());
}

// Runs the helper in MODE for NAME to its end; its exit status, -1 when it could not run.
inline int RunHelper(const char* mode, const std::string& name)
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

} // namespace rd_test
