// window-ping-probe.exe: two top-level windows on two threads, for the check that Wine's X driver
// answers a _NET_WM_PING from the thread that owns the window (the soak's and the bench's measure
// of a window's answer under Wine). Window "ping probe: ui" belongs to the main thread, which
// pumps its messages, then stops reading them for BLOCK_MS (it sleeps), then pumps again;
// window "ping probe: other" belongs to a second thread that pumps all the time. Each step is a
// line on standard output: "ready", "blocked", "unblocked". Ends after 30 s or when the main
// window closes.
//   window-ping-probe.exe [BLOCK_MS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* title, int x)
{
    HWND window = CreateWindowExW(0, L"PingProbe", title, WS_OVERLAPPEDWINDOW, x, 0, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

// Reads the thread's messages until the tick count passes untilTick or the thread is asked to quit.
bool Pump(ULONGLONG untilTick)
{
    while (GetTickCount64() < untilTick) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return false;
            DispatchMessageW(&message);
        }
    }
    return true;
}

DWORD WINAPI OtherThread(LPVOID)
{
    MakeWindow(L"ping probe: other", 320);
    Pump(GetTickCount64() + 30000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const DWORD blockMs = argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : 4000;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PingProbe";
    RegisterClassW(&windowClass);
    MakeWindow(L"ping probe: ui", 0);
    DWORD otherId = 0;
    HANDLE other = CreateThread(nullptr, 0, OtherThread, nullptr, 0, &otherId);
    const ULONGLONG end = GetTickCount64() + 30000;
    std::printf("ready\n");
    std::fflush(stdout);
    if (Pump(GetTickCount64() + 3000)) {
        std::printf("blocked\n");
        std::fflush(stdout);
        Sleep(blockMs);
        std::printf("unblocked\n");
        std::fflush(stdout);
        Pump(end);
    }
    PostThreadMessageW(otherId, WM_QUIT, 0, 0);
    WaitForSingleObject(other, 5000);
    CloseHandle(other);
    return 0;
}
