#pragma once
// The system services a window asks for beyond its own drawing: the save-file dialog
// (GetSaveFileNameW), the clipboard (OpenClipboard ... SetClipboardData with CF_UNICODETEXT in a
// GlobalAlloc block) and the task bar's attention (FlashWindowEx, GetForegroundWindow).
//
// On Windows these are the system's own (comdlg32, user32, kernel32). The Qt backend implements
// the subset below: GetSaveFileNameW over QFileDialog (the filter's pairs, lpstrFile's name as
// the suggestion, OFN_OVERWRITEPROMPT asked by the dialog itself), the clipboard over QClipboard
// (only CF_UNICODETEXT), FlashWindowEx over QApplication::alert (the urgency hint on X11, set
// until the window is activated, as FLASHW_TIMERNOFG; FLASHW_STOP is not offered) and
// GetForegroundWindow as the active toolkit window. UI thread.

#ifdef _WIN32
#include <windows.h>

#include <commdlg.h>
#else
#include <cstddef>

#include "toolkit/window_messages.h"

// GetSaveFileNameW: the fields the program sets; the rest of Windows' structure is left out.
struct OPENFILENAMEW
{
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    LPCWSTR lpstrFilter = nullptr; // pairs of description and pattern, each NUL-ended, then a NUL
    DWORD nFilterIndex = 0;
    LPWSTR lpstrFile = nullptr; // in: the suggested name (may be empty); out: the chosen path
    DWORD nMaxFile = 0;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0; // NOLINT(readability-identifier-naming): Windows' spelling
    LPCWSTR lpstrDefExt = nullptr;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_EXPLORER = 0x00080000;
// TRUE with the path in lpstrFile; FALSE when cancelled or the path does not fit in nMaxFile.
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);

using HGLOBAL = void*;
using SIZE_T = size_t;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT CF_UNICODETEXT = 13;
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory); // null on success
BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
// CF_UNICODETEXT only; on success the clipboard owns memory (the caller must not free it).
HANDLE SetClipboardData(UINT format, HANDLE memory);
BOOL CloseClipboard();

struct FLASHWINFO
{
    UINT cbSize = 0;
    HWND hwnd = nullptr;
    DWORD dwFlags = 0;
    UINT uCount = 0;
    DWORD dwTimeout = 0;
};
using PFLASHWINFO = FLASHWINFO*;
constexpr DWORD FLASHW_CAPTION = 0x1;
constexpr DWORD FLASHW_TRAY = 0x2;
constexpr DWORD FLASHW_ALL = FLASHW_CAPTION | FLASHW_TRAY;
constexpr DWORD FLASHW_TIMER = 0x4;
constexpr DWORD FLASHW_TIMERNOFG = 0xC;
// TRUE when the attention was asked for (Windows: whether the window was active before the call).
BOOL FlashWindowEx(PFLASHWINFO info);
// The top-level toolkit window that has the keyboard focus of the desktop, else null.
HWND GetForegroundWindow();
#endif
