#pragma once
// A program started for an end-to-end test: its PID for signals and window searches, and its exit
// status once it has ended by itself. Standard output and error go to a log file. Test-only code.

#include <sys/types.h>

#include <string>
#include <vector>

class ProgramProcess
{
public:
    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess(); // Stop()

    // argv[0] is a path; output is appended to logPath.
    bool Start(const std::vector<std::string>& argv, const std::string& logPath);
    pid_t Pid() const { return pid_; }

    // Waits at most timeoutMs for the program to end by itself; true with its waitpid status.
    bool WaitForExit(int timeoutMs, int* status);
    bool Signal(int signalNumber);
    // SIGTERM, then SIGKILL after timeoutMs, when it still runs.
    void Stop(int timeoutMs = 3000);

private:
    pid_t pid_ = -1;
};
