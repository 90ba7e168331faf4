#pragma once
// zt-standin for a Windows test under Wine. The stand-in is a Linux program (there is no Windows
// build of it): Wine starts a Unix executable given by its Z: path, but gives no handle to wait on
// or to end it with, so the stand-in is run through /bin/sh, which records its PID in a file and
// sends its output to another; the test reads that output as it grows, and stops the stand-in by
// its PID with a second short shell command. Same interface as the POSIX ZtStandinProcess.
//
// The stand-in is found through RD_HOST_BIN_DIR (a Unix path). Its home is a fresh folder in the
// Windows temporary folder (removed on destruction) unless Start() is given one; homes are handed
// to the stand-in as Unix paths (wine_get_unix_file_name) and to the test as Windows paths.
// Thread: one test thread drives the object; a reader thread follows the output file under a lock.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/windows/unix_side.h"
#include "tests/support/zt_standin_request.h"

class ZtStandinProcess
{
public:
    ZtStandinProcess() = default;
    ZtStandinProcess(const ZtStandinProcess&) = delete;
    ZtStandinProcess& operator=(const ZtStandinProcess&) = delete;
    ~ZtStandinProcess()
    {
        Stop();
        if (ownsHome_ && !home_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(home_, ignored);
        }
    }

    // As the POSIX one: scenario JSON, extra arguments, an existing home or a fresh one; waits up
    // to 5 s for the "listening" line.
    bool Start(const std::string& scenarioJson = "{}", const std::vector<std::string>& extraArgs = {},
               const std::string& homeDir = "")
    {
        Stop();
        if (homeDir.empty()) {
            if (home_.empty() || !ownsHome_) {
                static std::mt19937_64 random {std::random_device {}()};
                home_ = (std::filesystem::temp_directory_path() / ("zt-standin-" + std::to_string(random()))).string();
                ownsHome_ = true;
            }
        } else {
            home_ = homeDir;
            ownsHome_ = false;
        }
        std::error_code ignored;
        std::filesystem::create_directories(home_, ignored);
        const std::filesystem::path scenario = std::filesystem::path(home_) / "scenario.json";
        {
            std::ofstream out(scenario, std::ios::trunc | std::ios::binary);
            out << scenarioJson;
        }
        output_ = std::filesystem::path(home_) / "standin-output.txt";
        pidFile_ = std::filesystem::path(home_) / "standin.pid";
        std::filesystem::remove(output_, ignored);
        std::filesystem::remove(pidFile_, ignored);
        offset_ = 0; // a new output file

        const char* binDir = std::getenv("RD_HOST_BIN_DIR");
        std::string command = "exec " + rd_test::ShellWord(std::string(binDir ? binDir : ".") + "/zt-standin");
        // A port among extraArgs (a service that comes back where it was) replaces the free one.
        std::vector<std::string> args = {"--home", rd_test::UnixPath(home_), "--scenario", rd_test::UnixPath(scenario)};
        if (std::find(extraArgs.begin(), extraArgs.end(), "--port") == extraArgs.end())
            args.insert(args.end(), {"--port", "0"});
        for (const std::string& arg : args)
            command += " " + rd_test::ShellWord(arg);
        for (const std::string& arg : extraArgs)
            command += " " + rd_test::ShellWord(arg);
        // The PID is the stand-in's: the shell execs it. A watcher beside it ends it once this test
        // program has ended, however it ends (Wine starts Unix programs detached from the caller).
        const std::string self = std::to_string(rd_test::UnixProcessId());
        const std::string watcher = "( while kill -0 " + self
            + " 2>/dev/null; do sleep 0.5; done; grep -q zt-standin /proc/$$/cmdline 2>/dev/null && kill -9 $$ ) "
              "</dev/null >/dev/null 2>&1 &";
        const std::string script = "echo $$ > " + rd_test::ShellWord(rd_test::UnixPath(pidFile_)) + "; " + watcher
            + " exec /bin/sh -c " + rd_test::ShellWord(command) + " > " + rd_test::ShellWord(rd_test::UnixPath(output_))
            + " 2>&1";
        if (!rd_test::RunUnixScript(script, std::chrono::milliseconds(0), false))
            return false;
        running_ = true;
        reader_ = std::thread([this] { ReadLoop(); });
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return port_ != 0; });
        return port_ != 0;
    }

    // Stops the stand-in by its PID (SIGTERM, then SIGKILL after 3 s).
    void Stop()
    {
        if (running_) {
            const int standinPid = Pid();
            if (standinPid > 0) {
                const std::string p = std::to_string(standinPid);
                rd_test::RunUnixScript("kill " + p + " 2>/dev/null; n=0; while [ $n -lt 300 ] && [ -r /proc/" + p
                                           + "/stat ] && [ $(cut -d' ' -f3 /proc/" + p
                                           + "/stat) != Z ]; do sleep 0.01; n=$((n+1)); done; kill -9 " + p
                                           + " 2>/dev/null",
                                       std::chrono::milliseconds(5000));
            }
            {
                std::lock_guard lock(mutex_);
                running_ = false;
            }
            changed_.notify_all();
        }
        if (reader_.joinable())
            reader_.join();
        port_ = 0;
    }

    int Port() const { return port_; }
    int Pid() const
    {
        std::ifstream in(pidFile_);
        int pid = -1;
        in >> pid;
        return pid;
    }
    const std::string& Home() const { return home_; }
    std::string TokenPath() const { return home_ + "\\authtoken.secret"; }
    std::string PlanetPath() const { return home_ + "\\planet"; }
    int ExitStatus() const { return 0; }

    std::string Token() const
    {
        std::ifstream in(TokenPath());
        std::string word;
        in >> word;
        return word;
    }

    // The stand-in writes a request's line before it answers: catch up with the file first.
    std::vector<ZtStandinRequest> Requests()
    {
        CatchUp();
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> OutputLines()
    {
        CatchUp();
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void ClearRequests()
    {
        CatchUp();
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
    }

private:
    // Reads what the output file holds beyond what was read; complete lines only.
    void ReadMore()
    {
        std::ifstream in(output_, std::ios::binary);
        if (!in)
            return;
        std::lock_guard lock(mutex_);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t used = 0;
        size_t newline;
        while ((newline = chunk.find('\n', used)) != std::string::npos) {
            HandleLine(chunk.substr(used, newline - used));
            used = newline + 1;
        }
        offset_ += used;
        if (used > 0)
            changed_.notify_all();
    }

    void CatchUp()
    {
        ReadMore();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ReadMore();
    }

    // Called with mutex_ held.
    void HandleLine(std::string line)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(line);
        const std::string listening = "zt-standin listening on 127.0.0.1:";
        if (line.compare(0, listening.size(), listening) == 0)
            port_ = static_cast<int>(std::strtol(line.c_str() + listening.size(), nullptr, 10));
        else if (line.compare(0, 8, "REQUEST ") == 0)
            requests_.push_back(ParseZtStandinRequest(line));
    }

    void ReadLoop()
    {
        for (;;) {
            ReadMore();
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !running_; }))
                break;
        }
        ReadMore();
    }

    std::string home_;
    bool ownsHome_ = false;
    std::filesystem::path output_;
    std::filesystem::path pidFile_;
    size_t offset_ = 0;
    bool running_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int port_ = 0;
    std::vector<std::string> lines_;
    std::vector<ZtStandinRequest> requests_;
};
