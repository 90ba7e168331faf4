#include "toolkit/windows/dpi_awareness.h"

#include <mutex>

namespace toolkit {

namespace {

    // DPI_AWARENESS_CONTEXT values and the shcore awareness level, as the system defines them
    // (older MinGW headers lack some).
    using AwarenessContext = HANDLE;
    const AwarenessContext kPerMonitorAwareV2
        = reinterpret_cast<AwarenessContext>(-4); // NOLINT(performance-no-int-to-ptr)
    const AwarenessContext kPerMonitorAware
        = reinterpret_cast<AwarenessContext>(-3); // NOLINT(performance-no-int-to-ptr)
    constexpr int kProcessPerMonitorDpiAware = 2;
    constexpr int kMonitorDpiEffective = 0;

    using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(AwarenessContext);
    using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
    using SetProcessDpiAwareFn = BOOL(WINAPI*)();
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

    struct DpiFunctions
    {
        SetProcessDpiAwarenessContextFn setAwarenessContext = nullptr;
        SetProcessDpiAwarenessFn setAwareness = nullptr;
        SetProcessDpiAwareFn setAware = nullptr;
        GetDpiForWindowFn dpiForWindow = nullptr;
        GetDpiForMonitorFn dpiForMonitor = nullptr;
    };

    template <typename Fn> Fn Load(HMODULE module, const char* name)
    {
        if (module == nullptr)
            return nullptr;
        // The documented way to a function of a run-time loaded DLL.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    const DpiFunctions& Functions()
    {
        static DpiFunctions functions;
        static std::once_flag once;
        std::call_once(once, [] {
            HMODULE user32 = GetModuleHandleW(L"user32.dll");
            // shcore.dll exists from Windows 8.1 on; it stays loaded for the process.
            HMODULE shcore = LoadLibraryW(L"shcore.dll");
            functions.setAwarenessContext
                = Load<SetProcessDpiAwarenessContextFn>(user32, "SetProcessDpiAwarenessContext");
            functions.setAwareness = Load<SetProcessDpiAwarenessFn>(shcore, "SetProcessDpiAwareness");
            functions.setAware = Load<SetProcessDpiAwareFn>(user32, "SetProcessDPIAware");
            functions.dpiForWindow = Load<GetDpiForWindowFn>(user32, "GetDpiForWindow");
            functions.dpiForMonitor = Load<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor");
        });
        return functions;
    }

} // namespace

void DeclareDpiAwareness()
{
    const DpiFunctions& f = Functions();
    if (f.setAwarenessContext != nullptr
        && (f.setAwarenessContext(kPerMonitorAwareV2) != FALSE || f.setAwarenessContext(kPerMonitorAware) != FALSE))
        return;
    // Fails with E_ACCESSDENIED once the manifest or an earlier call has set it: nothing to do then.
    if (f.setAwareness != nullptr && SUCCEEDED(f.setAwareness(kProcessPerMonitorDpiAware)))
        return;
    if (f.setAware != nullptr)
        f.setAware();
}

int ScreenDeviceDpi()
{
    // The system DPI: fixed for the process's life (a change takes a new logon on Windows).
    static const int kDpi = [] {
        HDC screen = GetDC(nullptr);
        const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen != nullptr)
            ReleaseDC(nullptr, screen);
        return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
    }();
    return kDpi;
}

namespace {
    int SystemDpi()
    {
        HDC screen = GetDC(nullptr);
        const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
        if (screen != nullptr)
            ReleaseDC(nullptr, screen);
        return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
    }

    int MonitorDpi(HMONITOR monitor)
    {
        const DpiFunctions& f = Functions();
        UINT x = 0;
        UINT y = 0;
        if (monitor != nullptr && f.dpiForMonitor != nullptr
            && SUCCEEDED(f.dpiForMonitor(monitor, kMonitorDpiEffective, &x, &y)) && x > 0)
            return static_cast<int>(x);
        return SystemDpi();
    }
} // namespace

int PointDpi(POINT point)
{
    return MonitorDpi(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST));
}

int WindowDpi(HWND hwnd)
{
    const DpiFunctions& f = Functions();
    if (hwnd != nullptr && f.dpiForWindow != nullptr)
        if (const UINT dpi = f.dpiForWindow(hwnd); dpi > 0)
            return static_cast<int>(dpi);
    return hwnd != nullptr ? MonitorDpi(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)) : SystemDpi();
}

} // namespace toolkit
