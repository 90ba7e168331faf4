/*
 * Runs the helper either to completion for its exit code or as a held child whose lifetime the
 * test controls. Both paths build the same command line and share one bounded wait. For a held
 * child, the test reads one report line from its output, then ends it by closing its input or by
 * terminating it.
 */
#pragma once
// The single-instance test's second process on Windows: instance_lock_helper.exe started with
// CreateProcessW, its input and output through anonymous pipes.

#include <windows.h>

#include <string>

namespace rd_test {

inline int ProcessId()
{
    return static_cast<int>(GetCurrentProcessId());
}

inline std::wstring HelperCommandLine(const char* mode, const std::string& name)
{
    // The quotes keep a path or name with spaces as one argument: mode hold and name a b end the
    // line with hold "a b".
    const std::string line = std::string("\"") + RD_INSTANCE_LOCK_HELPER + "\" " + mode + " \"" + name + "\"";
    return std::wstring(line.begin(), line.end());
}

// Bounded: a helper that has not ended after 30 s is ended and counts as not run.
inline int WaitForExit(HANDLE process)
{
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 3);
        // TerminateProcess only starts the ending, so this waits until the process is really gone.
        WaitForSingleObject(process, 5000);
        return -1;
    }
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
}

inline int RunHelper(const char* mode, const std::string& name)
{
    // CreateProcessW may write into the command line, so it needs a mutable buffer.
    std::wstring commandLine = HelperCommandLine(mode, name);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    const int code = WaitForExit(process.hProcess);
    CloseHandle(process.hProcess);
    return code;
}

class Holder
{
public:
    explicit Holder(const std::string& name)
    {
        SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        if (!CreatePipe(&childInput, &input_, &inherit, 0))
            return;
        if (!CreatePipe(&output_, &childOutput, &inherit, 0)) {
            CloseHandle(childInput);
            return;
        }
        // Only the child's ends are inherited.
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring commandLine = HelperCommandLine("hold", name);
        PROCESS_INFORMATION process {};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
        }
        // The parent drops its copies, or reading the output would never reach its end after the
        // helper exits.
        CloseHandle(childInput);
        CloseHandle(childOutput);
    }
    ~Holder()
    {
        End();
        if (output_ != nullptr)
            CloseHandle(output_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    std::string Report()
    {
        std::string text;
        char c = 0;
        DWORD got = 0;
        // Blocks until a newline, 32 characters or the end of output; a helper that never started
        // gives an empty string.
        while (output_ != nullptr && text.size() < 32 && ReadFile(output_, &c, 1, &got, nullptr) && got == 1
               && c != '\n')
            text += c;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        return text;
    }
    void End()
    {
        if (input_ != nullptr) {
            // This is the pipe's only write end, so closing it gives the helper end of input. It
            // must come before the wait in Reap.
            CloseHandle(input_);
            input_ = nullptr;
        }
        Reap();
    }
    void Kill()
    {
        // The input is still open here, so the helper ends abruptly rather than through end of
        // input.
        if (process_ != nullptr)
            TerminateProcess(process_, 9);
        Reap();
    }

private:
    void Reap()
    {
        if (process_ != nullptr) {
            WaitForExit(process_);
            CloseHandle(process_);
            // Cleared so that End, run again by the destructor, neither waits on nor closes the
            // handle twice.
            process_ = nullptr;
        }
    }
    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
};

} // namespace rd_test
