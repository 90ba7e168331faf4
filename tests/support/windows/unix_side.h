#pragma once
// The Linux side of a Windows test under Wine: Wine maps the Linux file system to Z: and starts a
// Unix executable given by its Z: path (Z:\bin\sh, through the launcher), but gives no handle to
// wait on or to end it with. These helpers run /bin/sh scripts that way and exchange what they
// need through files: paths, this program's Linux process ID, a script's end and exit status.
// Header only; the Windows build's test support and stand-in processes use it.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "tests/support/subprocess.h"

namespace rd_test {

// The Unix path of a Windows path, as Wine maps it; empty outside Wine.
inline std::string UnixPath(const std::filesystem::path& path)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    static const auto kToUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (kToUnix == nullptr)
        return {};
    char* unix = kToUnix(std::filesystem::absolute(path).wstring().c_str());
    if (unix == nullptr)
        return {};
    std::string text = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return text;
}

// This program's process ID on the Linux side (Wine's process IDs are its own).
inline int UnixProcessId()
{
    std::ifstream stat("Z:\\proc\\self\\stat");
    int pid = -1;
    stat >> pid;
    return pid;
}

// A word for /bin/sh, in single quotes.
inline std::string ShellWord(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a /bin/sh script as a Linux process and waits (bounded) until it has run to its end, which
// it marks by writing a file. The script travels in a file of its own (removed by the script as it
// begins), so that its bytes reach the shell as they are whatever the locale: Wine would recode a
// command line. False when it could not be started, or did not end in time.
inline bool RunUnixScript(const std::string& script, std::chrono::milliseconds timeout, bool wait = true)
{
    static std::mt19937_64 random {std::random_device {}()};
    const std::string name = "rd-sh-" + std::to_string(random());
    const std::filesystem::path done = std::filesystem::temp_directory_path() / (name + ".done");
    const std::filesystem::path file = std::filesystem::temp_directory_path() / (name + ".sh");
    const std::string unixFile = UnixPath(file);
    std::string full = "rm -f " + ShellWord(unixFile) + "\n" + script;
    if (wait)
        full += "\necho done > " + ShellWord(UnixPath(done));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << full << "\n";
        if (!out)
            return false;
    }
    // Started through the launcher, then let go: Wine gives no handle to a Unix program; the
    // script's end comes through its file. None of this program's streams go with it (ctest would
    // wait for a script that holds its output pipe).
    SubprocessOptions options;
    options.input = Stream::kNull;
    options.output = Stream::kNull;
    options.errors = Stream::kNull;
    Subprocess shell;
    if (!shell.Start({"Z:\\bin\\sh", unixFile}, options)) // a path in the Windows temporary folder: ASCII
        return false;
    shell.Detach();
    if (!wait)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(done)) {
            std::error_code ignored;
            std::filesystem::remove(done, ignored);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs a /bin/sh script as a Linux process, waits (bounded) for its end and returns its exit
// status (0..255), with what it wrote to standard output and standard error in *output when given;
// -1 when it could not be started or did not end within timeout.
inline int RunUnixCommand(const std::string& script, std::chrono::milliseconds timeout, std::string* output = nullptr)
{
    static std::mt19937_64 random {std::random_device {}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path() / ("rd-sh-" + std::to_string(random()));
    const std::filesystem::path out = base.string() + ".out";
    const std::filesystem::path status = base.string() + ".status";
    const std::filesystem::path written = base.string() + ".status-tmp";
    const std::string full = "( " + script + " ) > " + ShellWord(UnixPath(out)) + " 2>&1 </dev/null; echo $? > "
        + ShellWord(UnixPath(written)) + "; mv " + ShellWord(UnixPath(written)) + " " + ShellWord(UnixPath(status));
    if (!RunUnixScript(full, timeout, false))
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int result = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(status)) {
            std::ifstream in(status);
            in >> result;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (output != nullptr) {
        std::ifstream in(out, std::ios::binary);
        output->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(status, ignored);
    return result;
}

} // namespace rd_test
