// A running copy of the program that will not close, for the installer test: it holds the
// program's single-instance lock and shows a main frame of the program's window class that
// ignores every close request (WM_CLOSE, the system close command). Built as remote-diagnostic.exe
// in a folder of its own, so that it is found as the program is. With the argument --unseen it
// takes no lock and shows no frame: a copy running in another user's logon session, which the
// installer's session cannot see, only its file in use. It ends by itself after kLifetimeMs, or
// when the test stops it.
#include <windows.h>

#include <cstring>

#include "app/single_instance.h"

namespace {

constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT kLifetimeMs = 180000;

LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            return 0;
        break;
    case WM_TIMER:
        if (wParam == kLifetimeTimer)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--unseen") == 0) {
        Sleep(kLifetimeMs);
        return 0;
    }
    // Held until the process ends, as the program holds it.
    HANDLE lock = CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName);
    if (lock == nullptr || GetLastError() == ERROR_ALREADY_EXISTS)
        return 1;
    WNDCLASSW frameClass {};
    frameClass.lpfnWndProc = FrameProcedure;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.lpszClassName = L"UIMainFrame";
    if (RegisterClassW(&frameClass) == 0)
        return 1;
    HWND frame = CreateWindowExW(0, frameClass.lpszClassName, L"Remote Diagnostic", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                 0, 400, 300, nullptr, nullptr, frameClass.hInstance, nullptr);
    if (frame == nullptr)
        return 1;
    SetTimer(frame, kLifetimeTimer, kLifetimeMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
