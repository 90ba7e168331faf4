// The launcher in the Windows build: CreateProcessW with the standard streams on anonymous pipes or
// files, the child in a job object of its own (ended with the job, and with this program, which
// holds the job's only handle). Windows has no signals: Stop() ends the job at once.
#include "tests/support/subprocess.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace rd_test {
namespace {

    using Clock = std::chrono::steady_clock;

    int RemainingMs(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    std::wstring Wide(const std::string& text)
    {
        if (text.empty())
            return {};
        const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring out(static_cast<size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
        return out;
    }

    // One argument as CommandLineToArgvW reads it back.
    std::wstring Quoted(const std::wstring& arg)
    {
        if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
            return arg;
        std::wstring out = L"\"";
        size_t backslashes = 0;
        for (wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            out += c;
        }
        out.append(backslashes * 2, L'\\');
        return out + L"\"";
    }

    // This process's environment with additions set on top, as CreateProcessW takes it.
    std::wstring EnvironmentBlock(const std::vector<std::string>& additions)
    {
        std::vector<std::wstring> entries;
        if (wchar_t* block = GetEnvironmentStringsW()) {
            for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1)
                entries.emplace_back(entry);
            FreeEnvironmentStringsW(block);
        }
        for (const std::string& addition : additions) {
            const std::wstring wide = Wide(addition);
            const std::wstring name = wide.substr(0, wide.find(L'=') + 1);
            bool replaced = false;
            for (std::wstring& entry : entries)
                if (_wcsnicmp(entry.c_str(), name.c_str(), name.size()) == 0) {
                    entry = wide;
                    replaced = true;
                }
            if (!replaced)
                entries.push_back(wide);
        }
        std::wstring block;
        for (const std::wstring& entry : entries)
            block += entry + L'\0';
        return block + L'\0';
    }

    void CloseIfOpen(void*& handle)
    {
        if (handle != nullptr) {
            CloseHandle(handle);
            handle = nullptr;
        }
    }

    std::string LastError(const char* what)
    {
        return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
    }

    // The handles the child's standard streams come from; closed here once the child has its own.
    struct ChildStreams
    {
        HANDLE in = nullptr;
        HANDLE out = nullptr;
        HANDLE err = nullptr;
        std::vector<HANDLE> toClose;

        ~ChildStreams()
        {
            for (HANDLE handle : toClose)
                CloseHandle(handle);
        }
    };

    // direction 0: the child reads (its input), 1: it writes.
    bool OpenStream(Stream stream, const std::string& file, int direction, DWORD standard, HANDLE& childHandle,
                    void*& parentHandle, ChildStreams& streams, std::string* error)
    {
        SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
        switch (stream) {
        case Stream::kInherit:
        case Stream::kToOutput:
            childHandle = GetStdHandle(standard);
            return true;
        case Stream::kNull:
            childHandle = CreateFileW(L"NUL", direction == 0 ? GENERIC_READ : GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
            break;
        case Stream::kFile:
            childHandle = direction == 0
                ? CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr)
                : CreateFileW(Wide(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_ALWAYS, 0, nullptr);
            break;
        case Stream::kPipe: {
            HANDLE read = nullptr;
            HANDLE write = nullptr;
            if (!CreatePipe(&read, &write, &inherit, 0)) {
                if (error != nullptr)
                    *error = LastError("CreatePipe");
                return false;
            }
            childHandle = direction == 0 ? read : write;
            parentHandle = direction == 0 ? write : read;
            // Only the child's end is inherited.
            SetHandleInformation(parentHandle, HANDLE_FLAG_INHERIT, 0);
            break;
        }
        }
        if (childHandle == INVALID_HANDLE_VALUE || childHandle == nullptr) {
            childHandle = nullptr;
            if (error != nullptr)
                *error = LastError(stream == Stream::kNull ? "open NUL" : ("open " + file).c_str());
            return false;
        }
        streams.toClose.push_back(childHandle);
        return true;
    }

} // namespace

Subprocess::~Subprocess()
{
    Stop();
    Close();
}

bool Subprocess::Start(const std::vector<std::string>& argv, const SubprocessOptions& options, std::string* error)
{
    if (argv.empty()) {
        if (error != nullptr)
            *error = "no program to start";
        return false;
    }
    return Launch(&argv, nullptr, options, error);
}

bool Subprocess::StartFunction(const std::function<int()>&, const SubprocessOptions&, std::string* error)
{
    if (error != nullptr)
        *error = "Windows has no fork: a function cannot run in a child process";
    return false;
}

bool Subprocess::Launch(const std::vector<std::string>* argv, const std::function<int()>*,
                        const SubprocessOptions& options, std::string* error)
{
    Stop();
    Close();
    status_ = -1;
    output_.clear();
    outputEnded_ = false;
    if (!options.netns.empty()) {
        if (error != nullptr)
            *error = "a Windows program cannot start a child in another network namespace";
        return false;
    }

    ChildStreams streams;
    void* inputEnd = nullptr;
    void* outputEnd = nullptr;
    void* unused = nullptr;
    const Stream errors = options.errors == Stream::kPipe ? Stream::kToOutput : options.errors;
    if (!OpenStream(options.input, options.inputFile, 0, STD_INPUT_HANDLE, streams.in, inputEnd, streams, error)
        || !OpenStream(options.output, options.outputFile, 1, STD_OUTPUT_HANDLE, streams.out, outputEnd, streams, error)
        || !OpenStream(errors, options.errorFile, 1, STD_ERROR_HANDLE, streams.err, unused, streams, error)) {
        CloseIfOpen(inputEnd);
        CloseIfOpen(outputEnd);
        return false;
    }
    if (errors == Stream::kToOutput)
        streams.err = streams.out;

    std::wstring commandLine;
    for (const std::string& arg : *argv)
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Wide(arg));
    const std::wstring environment
        = options.environment.empty() ? std::wstring() : EnvironmentBlock(options.environment);
    const std::wstring cwd = Wide(options.workingDirectory);

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams.in;
    startup.hStdOutput = streams.out;
    startup.hStdError = streams.err;
    PROCESS_INFORMATION process {};
    // Suspended until it is in its job, so that nothing it starts escapes the job.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT),
                        environment.empty() ? nullptr : const_cast<wchar_t*>(environment.data()),
                        cwd.empty() ? nullptr : cwd.c_str(), &startup, &process)) {
        if (error != nullptr)
            *error = LastError("CreateProcessW");
        CloseIfOpen(inputEnd);
        CloseIfOpen(outputEnd);
        return false;
    }
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_ != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // Where the job cannot be had (a Wine without it), the child is ended by its own handle.
        if (!AssignProcessToJobObject(job_, process.hProcess))
            CloseIfOpen(job_);
    }
    if (process.hThread != nullptr) {
        ResumeThread(process.hThread);
        CloseHandle(process.hThread);
    }
    process_ = process.hProcess;
    pid_ = static_cast<int>(process.dwProcessId);
    input_ = inputEnd;
    out_ = outputEnd;
    return true;
}

void Subprocess::Reaped(int status)
{
    status_ = status;
    pid_ = -1;
    CloseIfOpen(process_);
    CloseIfOpen(job_);
}

bool Subprocess::Running()
{
    if (process_ == nullptr)
        return false;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT)
        return true;
    DWORD code = 0;
    Reaped(GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1);
    return false;
}

bool Subprocess::WaitForExit(int timeoutMs, int* status)
{
    if (process_ == nullptr)
        return false;
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs)) != WAIT_OBJECT_0)
        return false;
    Running();
    if (status != nullptr)
        *status = status_;
    return true;
}

bool Subprocess::Signal(int)
{
    return false;
}

int Subprocess::Stop(int)
{
    return Kill();
}

int Subprocess::Kill()
{
    if (process_ == nullptr)
        return -1;
    if (!Running())
        return status_; // it ended by itself
    if (job_ != nullptr)
        TerminateJobObject(job_, 1);
    else
        TerminateProcess(process_, 1);
    // Bounded: a process Wine cannot end in 10 s is left to the job's end with this program.
    if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) {
        Reaped(-1);
        return -1;
    }
    Running();
    return status_;
}

void Subprocess::Detach()
{
    CloseIfOpen(process_);
    CloseIfOpen(job_);
    pid_ = -1;
}

bool Subprocess::WriteInput(const std::string& text)
{
    size_t done = 0;
    while (input_ != nullptr && done < text.size()) {
        DWORD wrote = 0;
        if (!WriteFile(input_, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr)
            || wrote == 0)
            return false;
        done += wrote;
    }
    return input_ != nullptr;
}

void Subprocess::CloseInput()
{
    CloseIfOpen(input_);
}

bool Subprocess::ReadMore(int timeoutMs)
{
    // Anonymous pipes have no waitable read: look, then sleep a little, until the deadline.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (out_ != nullptr && !outputEnded_) {
        DWORD available = 0;
        if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &available, nullptr)) {
            outputEnded_ = true; // the child's end is closed and everything is read
            return false;
        }
        if (available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(out_, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr)
                || got == 0) {
                outputEnded_ = true;
                return false;
            }
            output_.append(buffer, got);
            return true;
        }
        if (timeoutMs >= 0 && RemainingMs(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool Subprocess::OutputWaiting(int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_ != nullptr && !outputEnded_) {
        DWORD available = 0;
        if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            return true; // bytes, or the end of the output
        if (RemainingMs(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void Subprocess::Close()
{
    CloseIfOpen(input_);
    CloseIfOpen(out_);
}

int ExitCodeOf(int status)
{
    return status;
}

int SignalOf(int)
{
    return 0;
}

} // namespace rd_test
