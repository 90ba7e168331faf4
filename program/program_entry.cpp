#include "program/program_entry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/language_index.h"
#include "app/message_table.h"
#include "app/resource_folder.h"
#include "app/single_instance.h"
#include "platform/network_environment.h"
#include "platform/text_conversion.h"
#include "platform/thread.h"
#include "session/session_worker_stop.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/main_frame_factory.h"
#include "ui/message_box_dlg.h"
#include "ui/program_title.h"
#include "ui/ui_messages.h"

namespace {
constexpr DWORD kMessageBoxStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kMainFrameStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
constexpr int kAlreadyRunningMessage = 42;

BOOL CollectWindow(HWND hwnd, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

void RefuseSecondInstance()
{
    CDuiString text;
    text.Format(L"%s", CPaintManagerUI::GetMultiLanguageString(kAlreadyRunningMessage).GetData());
    // The dialog deletes itself once its window is gone, also when its creation fails.
    auto* dialog = new CMessageBoxDlg(text);
    if (dialog->Create(nullptr, L"MessageBoxDlg", kMessageBoxStyle, 0, 0, 0, 400, 250) == nullptr)
        return;
    ShowProgramTitle(dialog->GetHWND());
    dialog->CenterWindow();
    dialog->ShowModal();
}
// Without its skins the program could only show a blank window: say where they were looked for.
void ReportMissingResources(const std::wstring& instancePath)
{
    std::fprintf(stderr, "remote-diagnostic: the skins and messages.xml were not found; looked in:\n");
    for (const std::wstring& folder : ResourceFolderCandidates(instancePath))
        std::fprintf(stderr, "  %s\n", Utf8FromWide(folder).c_str());
    if (instancePath.empty())
        std::fprintf(stderr, "  (nowhere: the program's own folder could not be read)\n");
}
} // namespace

void DestroyRemainingWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    // First every window hears that the program ends, so that the threads' way out starts before
    // any window is taken down.
    for (HWND hwnd : windows)
        if (IsWindow(hwnd))
            SendMessage(hwnd, WM_PROGRAM_ENDING, 0, 0);
    for (HWND hwnd : windows)
        CWindowWnd::DestroyAtOnce(hwnd);
    CPaintManagerUI::ProcessPendingMessages();
}

int ProgramEntry(HINSTANCE hInstance)
{
    LoadLanguageIndexFromSettings();

    CPaintManagerUI::SetInstance(hInstance);
    const std::wstring instancePath = CPaintManagerUI::GetInstancePath().Str();
    const std::wstring resourceFolder = FindResourceFolder(instancePath);
    if (resourceFolder.empty()) {
        ReportMissingResources(instancePath);
        return 1;
    }
    CPaintManagerUI::SetResourcePath(resourceFolder.c_str());

    // Before the single-instance test: the refusal's text comes from the table.
    loadMessageTable();

    if (!AcquireSingleInstance()) {
        RefuseSecondInstance();
        DestroyRemainingWindows();
        return 0;
    }

    CWindowWnd* frame = CreateMainFrame();
    const bool networkStarted = NetworkEnvironmentStart();
    // A frame whose window cannot be created has deleted itself; without a window no one could
    // end the loop, so it is not run.
    if (frame != nullptr && frame->Create(nullptr, nullptr, kMainFrameStyle, 0, 0, 0, 800, 600) != nullptr) {
        frame->CenterWindow();
        frame->ShowWindow(true);
        CPaintManagerUI::MessageLoop();
    }
    // The same shutdown for every way the loop ended: windows that still exist (the system close
    // command and signals end the loop before any window is destroyed) go now, and each page
    // window stops its thread while it is destroyed.
    DestroyRemainingWindows();
    // A session worker that outlived its stop's deadline (its networks were left for it) may
    // still be inside the networking environment and the program's objects: end here, with it.
    if (SessionWorkerLeftRunning())
        ExitProcess(0);
    if (networkStarted)
        NetworkEnvironmentEnd();
    return 0;
}
