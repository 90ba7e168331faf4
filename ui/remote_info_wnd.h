#pragma once
// CRemoteInfoWnd: the session page of the main frame. The log "InfoBox", the buttons
// "btn_connect", "btn_disconnect", "btn_save_log" and "btn_copy_log", the scrolling list of the
// interfaces found "iface_list" (a read-only rich edit, a line each, the one the chat talks to
// marked and bold; "none yet" while none is found) and "btn_next_iface", which moves the chat
// to the next interface of that list (enabled while two or more are found); it owns the session
// worker's events and thread (SessionWindowSide), starts the worker on "windowinit" and stops it on
// WM_DESTROY, within kWorkerStopDeadline (session/session_worker_stop.h).
//
// Threads: the window runs on the UI thread. The worker calls SessionLog, SetButtonEnabled,
// EnableButtonWithFocus, NetworkNumberKnown and ShowInterfaces on its own thread; they queue the change under logMutex
// and post one message to the window, never waiting for the UI thread (which waits for the worker in WM_DESTROY, with a
// deadline). The UI thread applies the queued changes in order.
//
// The log is kept: every line also goes to a file of its own in logFolder (SessionLogFile,
// written off the UI thread), with its time and its colour as a marker (SessionLogLines); Save log
// and Copy log hand over the same text. A file that cannot be written is said once in the log.
//
// Ownership: created with new by the main frame; deletes itself after its window is gone, unless
// its worker was still running at the deadline: then it is left to the worker until the process ends.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/session_log_file.h"
#include "session/session_log_lines.h"
#include "session/session_window_side.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/window_chrome.h"

class CChatBoxWnd;

class CRemoteInfoWnd : public CWindowWnd, public INotifyUI, public SessionWindowSide
{
public:
    static constexpr COLORREF kInformationColour = RGB(110, 123, 202);
    static constexpr COLORREF kErrorColour = RGB(255, 0, 0);
    // The interfaces of "iface_list" that the chat does not talk to; its own is bold in
    // kInformationColour.
    static constexpr COLORREF kListColour = RGB(0x3A, 0x46, 0x99);

    CRemoteInfoWnd();

    LPCTSTR GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(TNotifyUI& msg) override;

    // Any thread; applied on the UI thread in call order. Each line of the log begins with the
    // local time at which it was logged ("HH:MM:SS ").
    void SessionLog(const wchar_t* text, int severity) override;
    void SetButtonEnabled(const wchar_t* name, bool state) override;
    void EnableButtonWithFocus(const wchar_t* name) override;
    void NetworkNumberKnown(const std::wstring& number) override;
    void ShowInterfaces(const std::vector<FoundInterface>& interfaces, size_t chatWith) override;

    // Message numbers of the interface list: its heading (the skin's "iface_heading" and the
    // list's accessible name), the mark after the chat's interface, the text while none is found.
    static constexpr int kInterfacesHeading = 150;
    static constexpr int kChatMark = 152;
    static constexpr int kNoInterfaces = 155;

    // The chat page, or null. Set by the main frame right after it created both pages, before the
    // first layout; the worker reaches the chat through its channel.
    CChatBoxWnd* chatWnd = nullptr;

    CPaintManagerUI& GetPaintManager() { return paintManager_; }

    // Where this session's log file goes: the platform's log folder (platform/log_folder.h), empty
    // when it cannot be named. Set before the window is created (tests use their own).
    std::wstring logFolder;
    // Asks where Save log writes; false to write nothing. The default shows the system's save-file
    // dialog (GetSaveFileNameW); tests put their own answer here. UI thread.
    std::function<bool(std::wstring& path)> askSavePath;

    // UI thread: the log as Save log and Copy log hand it over (UTF-8, one marked line each).
    const std::string& KeptLogText() const { return keptLog_; }
    // The file of this session's log, once the window has started it; else the folder.
    std::wstring LogFilePath() const { return logFile_ ? logFile_->Path() : logFolder; }

private:
    struct PendingChange
    {
        enum class Kind { kLog, kButton, kButtonWithFocus, kKnownNumber, kInterfaces } kind;
        std::wstring text; // the log text, the button's name or the known network number
        int severity = 0;
        bool enabled = false;
        std::wstring time; // "HH:MM:SS" local time of a log append, taken when it was made
        std::vector<FoundInterface> interfaces = {}; // kInterfaces: the list and the chat's index
        size_t chatWith = kNoInterface;
    };

    ~CRemoteInfoWnd() override = default;

    void QueueChange(PendingChange change);
    void ApplyPendingChanges();
    void AppendToLog(const std::wstring& text, int severity, const std::wstring& time);
    void ApplyButton(const PendingChange& change);
    void AskForNetwork();
    // UI thread: "iface_list" and "btn_next_iface" from interfaces_, in the language loaded last.
    void ShowInterfaceList();
    void ChatWithNextInterface();
    void StopWorker();
    void StartLogFile();
    void SaveLog();
    void CopyLog();
    bool ShowSaveDialog(std::wstring& path);
    // The lines the worker queued that the window will not show any more go to the file.
    void KeepPendingLines();

    CPaintManagerUI paintManager_;
    CWindowChrome chrome_;
    HANDLE workerThread = nullptr;
    bool workerLeftRunning_ = false; // the worker outlived the stop's deadline
    std::mutex logMutex; // guards pending_
    std::vector<PendingChange> pending_;
    SessionLogLines logLines_; // UI thread
    std::string keptLog_; // UI thread: every line of the session, as its file holds it
    std::unique_ptr<SessionLogFile> logFile_; // started on "windowinit", stopped after the worker
    std::vector<FoundInterface> interfaces_; // as the worker showed them last; UI thread
    size_t chatWith_ = kNoInterface; // UI thread
};
