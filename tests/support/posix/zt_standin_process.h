#pragma once
// Starts zt-standin (the local service stand-in) as a child process for one test fixture and
// collects the record of requests it serves, started through the launcher (subprocess.h; the Windows
// build's is tests/support/windows/zt_standin_process.h, with the same interface).
//
//   ZtStandinProcess standin;
//   ASSERT_TRUE(standin.start(R"({"networks":[{"number":"00000001","name":"diag"}]})"));
//   ZTNetworkManager manager(standin.tokenPath(), standin.planetPath(), standin.port());
//   ...
//   auto seen = standin.requests();          // every request served so far, in order
//   standin.stop();                          // also done by the destructor
//
// The stand-in runs on a free loopback port (--port 0) with a fresh temporary home (removed on
// destruction) unless start() is given an existing home. It is found through RD_BIN_DIR.
// Thread: one test thread drives the object; a reader thread collects stdout under a lock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/subprocess.h"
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

    // Starts the stand-in with the given scenario (JSON text, see sim/zt/README.md) and waits up
    // to 5 s for its "listening" line. extraArgs go on its command line (e.g. "--controller", HEX10).
    // homeDir: an existing folder to use (kept afterwards); empty for a fresh temporary one.
    bool Start(const std::string& scenarioJson = "{}", const std::vector<std::string>& extraArgs = {},
               const std::string& homeDir = "")
    {
        Stop();
        if (homeDir.empty()) {
            if (home_.empty() || !ownsHome_) {
                std::string templ = (std::filesystem::temp_directory_path() / "zt-standin-XXXXXX").string();
                if (mkdtemp(templ.data()) == nullptr)
                    return false;
                home_ = templ;
                ownsHome_ = true;
            }
        } else {
            home_ = homeDir;
            ownsHome_ = false;
        }
        scenarioPath_ = home_ + "/scenario.json";
        {
            std::ofstream out(scenarioPath_, std::ios::trunc);
            out << scenarioJson;
        }
        const char* binDir = std::getenv("RD_BIN_DIR");
        std::string exe = std::string(binDir ? binDir : ".") + "/zt-standin";
        // A port among extraArgs (a service that comes back where it was) replaces the free one.
        const bool portGiven = std::find(extraArgs.begin(), extraArgs.end(), "--port") != extraArgs.end();
        std::vector<std::string> args = {exe, "--home", home_, "--scenario", scenarioPath_};
        if (!portGiven)
            args.insert(args.end(), {"--port", "0"});
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());

        {
            std::lock_guard lock(mutex_);
            ended_ = false;
        }
        stopping_ = false;
        if (!child_.Start(args))
            return false;
        reader_ = std::thread([this] { ReadLoop(); });

        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return port_ != 0 || ended_; });
        return port_ != 0;
    }

    // Stops the stand-in by its PID (SIGTERM, then SIGKILL after 3 s) and reaps it.
    void Stop()
    {
        if (child_.Pid() > 0)
            exitStatus_ = child_.Stop(3000);
        stopping_ = true;
        if (reader_.joinable())
            reader_.join();
        child_.Close();
        port_ = 0;
    }

    int Port() const { return port_; }
    int Pid() const { return child_.Pid(); }
    const std::string& Home() const { return home_; }
    std::string TokenPath() const { return home_ + "/authtoken.secret"; }
    std::string PlanetPath() const { return home_ + "/planet"; }
    // Raw wait status of the last stop().
    int ExitStatus() const { return exitStatus_; }

    // The token the stand-in expects (read from its home).
    std::string Token() const
    {
        std::ifstream in(TokenPath());
        std::string word;
        in >> word;
        return word;
    }

    // Every request recorded so far. The stand-in writes a request's line before it answers, so
    // once a call has returned its line is in the pipe: catch up with the reader before copying.
    std::vector<ZtStandinRequest> Requests()
    {
        std::unique_lock lock(mutex_);
        for (int i = 0; i < 100 && !ended_ && (readerBusy_ || child_.OutputWaiting()); ++i)
            changed_.wait_for(lock, std::chrono::milliseconds(10));
        return requests_;
    }
    std::vector<std::string> OutputLines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void ClearRequests()
    {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    // Waits until at least count requests are recorded or the timeout passes.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
    }

private:
    void HandleLine(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        const std::string listening = "zt-standin listening on 127.0.0.1:";
        if (line.compare(0, listening.size(), listening) == 0)
            port_ = static_cast<int>(std::strtol(line.c_str() + listening.size(), nullptr, 10));
        else if (line.compare(0, 8, "REQUEST ") == 0)
            requests_.push_back(ParseZtStandinRequest(line));
        changed_.notify_all();
    }

    // Bounded: ends with the stand-in's output, or once Stop() has ended the stand-in and
    // nothing more is waiting.
    void ReadLoop()
    {
        size_t used = 0;
        for (;;) {
            if (!child_.OutputWaiting(100)) {
                if (stopping_ || child_.OutputEnded())
                    break;
                continue;
            }
            // Marked busy before the bytes leave the pipe, so Requests() never sees an empty pipe
            // while lines are still being parsed.
            {
                std::lock_guard lock(mutex_);
                readerBusy_ = true;
            }
            const bool more = child_.ReadMore(0);
            const std::string& output = child_.Output();
            size_t newline;
            while ((newline = output.find('\n', used)) != std::string::npos) {
                HandleLine(output.substr(used, newline - used));
                used = newline + 1;
            }
            std::lock_guard lock(mutex_);
            readerBusy_ = false;
            changed_.notify_all();
            if (!more && child_.OutputEnded())
                break;
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        readerBusy_ = false;
        changed_.notify_all();
    }

    std::string home_;
    bool ownsHome_ = false;
    std::string scenarioPath_;
    rd_test::Subprocess child_;
    std::atomic<bool> stopping_ {false};
    int exitStatus_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int port_ = 0;
    bool ended_ = false;
    bool readerBusy_ = false;
    std::vector<std::string> lines_;
    std::vector<ZtStandinRequest> requests_;
};
