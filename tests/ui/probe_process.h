#pragma once
// A child process for the window tests: its own environment additions and working directory, its
// standard output read by the test. Stopped by PID (SIGKILL) when destroyed. One thread only.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace rd_test_ui {

// A child process with its own environment and working directory, its output on a pipe.
class Child
{
public:
    ~Child() { Stop(); }
    // env entries are "NAME=value", added to the inherited environment.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd)
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            if (!cwd.empty() && chdir(cwd.c_str()) != 0)
                _exit(120);
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            args.reserve(argv.size() + 1);
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
        return pid_ > 0;
    }
    // Waits until the output holds text.
    bool WaitFor(const std::string& text, int timeoutMs)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (output_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pollfd p {out_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[256];
                ssize_t n = read(out_, buffer, sizeof buffer);
                if (n > 0)
                    output_.append(buffer, static_cast<size_t>(n));
                else if (n == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return true;
    }
    // The exit status once the child has ended within timeoutMs, else -1.
    int WaitExit(int timeoutMs)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                char buffer[256];
                ssize_t n;
                while ((n = read(out_, buffer, sizeof buffer)) > 0)
                    output_.append(buffer, static_cast<size_t>(n));
                return status;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Signal(int sig)
    {
        if (pid_ > 0)
            kill(pid_, sig);
    }
    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (out_ >= 0) {
            close(out_);
            out_ = -1;
        }
    }
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

} // namespace rd_test_ui
