// session-real-probe.exe: the program's session worker under a window that prints, for the
// real-network harness (session_real_network_test) to drive the Windows build under Wine inside
// the PC's namespaces. Every report of the worker is a line on standard output, stamped with the
// calendar time in milliseconds (the clock the harness and tcpdump read):
//     MS log TEXT               a log append (its line feeds as spaces; texts read "M<number>")
//     MS button NAME 0|1        a button change
//     MS interfaces N           the list of interfaces found, N long
// Commands come as lines appended to COMMAND_FILE (read every 20 ms from where the last read
// ended): "connect NUMBER", "disconnect", "quit". The probe quits by itself after 15 minutes. The
// worker stops within 30 s of the quit; the exit status is 0 when it did.
//   session-real-probe.exe TOKEN_PATH PLANET_PATH PORT COMMAND_FILE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/text_conversion.h"
#include "tests/support/recording_session_window.h"
#include "tests/support/session_test_support.h"

namespace {

long long CalendarMs()
{
    FILETIME now {};
    GetSystemTimePreciseAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 100 ns ticks since 1601; the Unix epoch is 11644473600 s later.
    return static_cast<long long>(ticks / 10000ULL) - 11644473600000LL;
}

class PrintingWindow : public RecordingSessionWindow
{
public:
    void SessionLog(const wchar_t* text, int severity) override
    {
        std::string line = Utf8FromWide(text);
        for (char& c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        Print("log " + line);
        RecordingSessionWindow::SessionLog(text, severity);
    }
    void SetButtonEnabled(const wchar_t* name, bool state) override
    {
        Print("button " + Utf8FromWide(name) + (state ? " 1" : " 0"));
        RecordingSessionWindow::SetButtonEnabled(name, state);
    }
    void EnableButtonWithFocus(const wchar_t* name) override
    {
        Print("button " + Utf8FromWide(name) + " 1");
        RecordingSessionWindow::EnableButtonWithFocus(name);
    }
    void ShowInterfaces(const std::vector<FoundInterface>& interfaces, size_t chatWith) override
    {
        Print("interfaces " + std::to_string(interfaces.size()));
        RecordingSessionWindow::ShowInterfaces(interfaces, chatWith);
    }

private:
    void Print(const std::string& what)
    {
        std::lock_guard lock(printMutex_);
        std::printf("%lld %s\n", CalendarMs(), what.c_str());
        std::fflush(stdout);
    }
    std::mutex printMutex_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: session-real-probe.exe TOKEN_PATH PLANET_PATH PORT COMMAND_FILE\n");
        return 2;
    }
    session_test::LoadNumberedMessages();
    PrintingWindow window;
    window.ztTokenPath = argv[1];
    window.ztPlanetPath = argv[2];
    char* portEnd = nullptr;
    const long port = std::strtol(argv[3], &portEnd, 10);
    if (portEnd == argv[3] || *portEnd != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "session-real-probe.exe: no port number: %s\n", argv[3]);
        return 2;
    }
    window.ztPort = static_cast<int>(port);
    window.chatChannel = nullptr;
    window.StartWorker();
    std::string pending;
    long read = 0;
    bool quit = false;
    const ULONGLONG giveUp = GetTickCount64() + 15ULL * 60ULL * 1000ULL;
    while (!quit && GetTickCount64() < giveUp) {
        Sleep(20);
        FILE* file = std::fopen(argv[4], "rb");
        if (file == nullptr)
            continue;
        if (std::fseek(file, read, SEEK_SET) == 0) {
            char buffer[256];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
                pending.append(buffer, got);
                read += static_cast<long>(got);
            }
        }
        std::fclose(file);
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!command.empty() && command.back() == '\r')
                command.pop_back();
            if (command.rfind("connect ", 0) == 0)
                window.Connect(WideFromUtf8(command.substr(8)).c_str());
            else if (command == "disconnect")
                SetEvent(window.disconnectEvent);
            else if (command == "quit")
                quit = true;
        }
    }
    return window.StopWorker(std::chrono::seconds(30)) ? 0 : 1;
}
