#include "ui/remote_info_wnd.h"

#include <cstring>
#include <cwchar>

#include "app/settings.h"
#include "platform/local_time.h"
#include "platform/log_folder.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "platform/thread.h"
#include "session/message_text.h"
#include "session/session_worker.h"
#include "session/session_worker_stop.h"
#include "toolkit/system_dialogs.h"
#include "toolkit/ui_lib.h"
#include "ui/chat_box_wnd.h"
#include "ui/coloured_text.h"
#include "ui/input_network_id_dlg.h"
#include "ui/program_title.h"
#include "ui/ui_messages.h"

namespace {
// Posted by the worker's reports: the UI thread applies what is queued. Sent to this window only.
constexpr UINT kApplySessionChanges = WM_USER + 0x120;
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
// Messages of the kept log.
constexpr int kLogFileFailedMessage = 70; // label before the file's path
constexpr int kLogSavedMessage = 71; // label before the path
constexpr int kLogNotSavedMessage = 72; // label before the path
constexpr int kLogCopiedMessage = 73;
constexpr int kLogNotCopiedMessage = 74;
constexpr int kSaveDialogTitleMessage = 132;
constexpr int kTextFilesMessage = 133;
// Save log's path, with room for a long folder.
constexpr DWORD kSavePathLength = 4096;

std::wstring LocalTimeText()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    wchar_t text[16];
    swprintf(text, 16, L"%02u:%02u:%02u", static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute),
             static_cast<unsigned>(now.wSecond));
    return text;
}
} // namespace

CRemoteInfoWnd::CRemoteInfoWnd()
    : askSavePath([this](std::wstring& path) { return ShowSaveDialog(path); })
    , chrome_(*this, paintManager_, *this, L"remote_info.xml")
{
    GetLogFolder(logFolder);
}

LPCTSTR CRemoteInfoWnd::GetWindowClassName() const
{
    return L"UIRemoteInfoWnd";
}

UINT CRemoteInfoWnd::GetClassStyle() const
{
    return CS_DBLCLKS;
}

LRESULT CRemoteInfoWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    switch (uMsg) {
    case WM_PROGRAM_ENDING:
        // The worker starts its way out now; WM_DESTROY waits for it.
        SetEvent(quitEvent);
        return 0;
    case WM_DESTROY:
        StopWorker();
        break;
    case WM_LANGUAGE_CHANGED:
        ShowInterfaceList();
        if (CControlUI* root = paintManager_.GetRoot())
            root->NeedUpdate();
        return 0;
    case kApplySessionChanges:
        ApplyPendingChanges();
        return 0;
    default:
        break;
    }
    return chrome_.PassOn(uMsg, wParam, lParam);
}

void CRemoteInfoWnd::OnFinalMessage(HWND)
{
    // A worker still running past its deadline may use the events and this object until the
    // process ends, which follows at once (ProgramEntry): both are left to it.
    if (workerLeftRunning_)
        return;
    // The worker has ended in WM_DESTROY, so nobody waits on the events any more.
    CloseEvents();
    delete this;
}

void CRemoteInfoWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
        if (workerThread != nullptr)
            return;
        ShowInterfaceList();
        chatChannel = chatWnd != nullptr ? &chatWnd->Channel() : nullptr;
        StartLogFile();
        workerThread = CreateThread(nullptr, 0, SessionWorker, static_cast<SessionWindowSide*>(this), 0, nullptr);
        SetEvent(initEvent);
        return;
    }
    if (msg.sType != DUI_MSGTYPE_CLICK || msg.pSender == nullptr)
        return;
    if (msg.pSender == paintManager_.FindControl(L"btn_connect"))
        AskForNetwork();
    else if (msg.pSender == paintManager_.FindControl(L"btn_disconnect"))
        SetEvent(disconnectEvent);
    else if (msg.pSender == paintManager_.FindControl(L"btn_save_log"))
        SaveLog();
    else if (msg.pSender == paintManager_.FindControl(L"btn_copy_log"))
        CopyLog();
    else if (msg.pSender == paintManager_.FindControl(L"btn_next_iface"))
        ChatWithNextInterface();
}

void CRemoteInfoWnd::StartLogFile()
{
    logFile_ = std::make_unique<SessionLogFile>(logFolder);
    SYSTEMTIME now {};
    GetLocalTime(&now);
    // Once, from the writer thread or from here; the line is queued like the worker's.
    logFile_->Start(now, [this] {
        const std::wstring line
            = LabelWith(MessageText(kLogFileFailedMessage), logFile_ ? logFile_->Path() : logFolder) + L"\n";
        SessionLog(line.c_str(), SessionWindowSide::kSeverityError);
    });
}

bool CRemoteInfoWnd::ShowSaveDialog(std::wstring& path)
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    wchar_t name[kSavePathLength] = {};
    swprintf(name, kSavePathLength, L"session-%04u%02u%02u-%02u%02u%02u.log", static_cast<unsigned>(now.wYear),
             static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wHour),
             static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
    const std::wstring title = MessageText(kSaveDialogTitleMessage);
    // Pairs of a description and its pattern, each ended by a NUL, then one more NUL.
    std::wstring filter = MessageText(kTextFilesMessage) + L" (*.log; *.txt)";
    filter += L'\0';
    filter += L"*.log;*.txt";
    filter += L'\0';
    filter += L'\0';
    OPENFILENAMEW ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = kSavePathLength;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = L"log";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (GetSaveFileNameW(&ofn) == FALSE)
        return false;
    path = name;
    return true;
}

void CRemoteInfoWnd::SaveLog()
{
    std::wstring path;
    if (!askSavePath || !askSavePath(path) || path.empty())
        return;
    // The lines queued so far are in the saved text too.
    ApplyPendingChanges();
    FileWriter file;
    const bool saved = file.Open(path, FileWriter::Mode::kReplace) && file.Write(keptLog_) && file.Close();
    const std::wstring line = LabelWith(MessageText(saved ? kLogSavedMessage : kLogNotSavedMessage), path) + L"\n";
    SessionLog(line.c_str(), saved ? SessionWindowSide::kSeverityInformation : SessionWindowSide::kSeverityError);
}

void CRemoteInfoWnd::CopyLog()
{
    ApplyPendingChanges();
    const std::wstring text = WideFromUtf8(keptLog_);
    bool copied = false;
    if (OpenClipboard(m_hWnd) != FALSE) {
        EmptyClipboard();
        const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* units = GlobalLock(block)) {
                std::memcpy(units, text.c_str(), bytes);
                GlobalUnlock(block);
                copied = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
            }
            if (!copied)
                GlobalFree(block); // the clipboard did not take it
        }
        CloseClipboard();
    }
    const std::wstring line = MessageText(copied ? kLogCopiedMessage : kLogNotCopiedMessage) + L"\n";
    SessionLog(line.c_str(), copied ? SessionWindowSide::kSeverityInformation : SessionWindowSide::kSeverityError);
}

void CRemoteInfoWnd::ChatWithNextInterface()
{
    if (interfaces_.size() < 2)
        return;
    // The worker moves the chat and shows the list again; until then the list shows the old choice.
    const size_t next = chatWith_ < interfaces_.size() ? (chatWith_ + 1) % interfaces_.size() : 0;
    ChooseInterface(interfaces_[next].address);
}

void CRemoteInfoWnd::ShowInterfaceList()
{
    // One line an interface, the chat's one marked and bold; the list scrolls, so none is cut off.
    if (auto* list = dynamic_cast<CRichEditUI*>(paintManager_.FindControl(L"iface_list"))) {
        std::wstring text;
        long markedStart = -1;
        long markedEnd = -1;
        for (size_t i = 0; i < interfaces_.size(); ++i) {
            if (i > 0)
                text += L"\n";
            if (i == chatWith_)
                markedStart = static_cast<long>(text.size());
            text += WideFromUtf8(interfaces_[i].label) + L" (" + WideFromUtf8(interfaces_[i].address) + L")";
            if (i == chatWith_) {
                text += L" " + MessageText(kChatMark);
                markedEnd = static_cast<long>(text.size());
            }
        }
        if (interfaces_.empty())
            text = MessageText(kNoInterfaces);
        list->SetText(text.c_str());
        list->SetSel(0, -1);
        SetSelectionColour(*list, kListColour);
        if (markedStart >= 0) {
            list->SetSel(markedStart, markedEnd);
            CHARFORMAT2W format {};
            format.dwMask = CFM_COLOR | CFM_BOLD;
            format.dwEffects = CFE_BOLD;
            format.crTextColor = kInformationColour;
            list->SetSelectionCharFormat(format);
        }
        list->SetSel(0, 0);
        // However long the list, the chat's interface is in view.
        list->ShowPosition(markedStart >= 0 ? markedStart : 0);
    }
    if (CControlUI* next = paintManager_.FindControl(L"btn_next_iface"))
        next->SetEnabled(interfaces_.size() >= 2);
}

void CRemoteInfoWnd::AskForNetwork()
{
    // The dialog deletes itself as its window goes, handing over what it accepted first.
    CDuiString entered;
    auto* dialog = new CInputNetworkIdDlg([&entered](const CDuiString& number) { entered = number; });
    if (HWND hwnd = dialog->Create(m_hWnd, L"InputNWIdDlg", kDialogStyle, 0, 0, 0, 640, 480)) {
        ShowProgramTitle(hwnd); // a task bar shows the program's name, not the window's
        // A technician reconnects to the same network many times a day.
        dialog->OfferNetworkNumber(ReadLastNetworkNumberSetting().c_str());
        dialog->CenterWindow();
        dialog->ShowModal();
        // A quit message ends the modal loop with the dialog still open; it goes now.
        DestroyAtOnce(hwnd);
    }
    if (!entered.IsEmpty()) {
        networkId = entered;
        SetEvent(connectEvent);
    }
}

void CRemoteInfoWnd::StopWorker()
{
    // Every way the program ends destroys this window: the worker leaves every joined network
    // before it ends, or past the deadline this thread leaves them.
    workerLeftRunning_ = !StopSessionWorker(*this, workerThread);
    workerThread = nullptr;
    // The worker's last lines (the networks it left) are kept although no one sees them now.
    if (logFile_) {
        KeepPendingLines();
        logFile_->Stop(SessionLogFile::kStopDeadlineMs);
    }
}

void CRemoteInfoWnd::KeepPendingLines()
{
    std::vector<PendingChange> changes;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        changes.swap(pending_);
    }
    for (const PendingChange& change : changes) {
        if (change.kind != PendingChange::Kind::kLog)
            continue;
        SessionLogLines::Formatted lines
            = logLines_.Add(change.text, change.severity == SessionWindowSide::kSeverityError, change.time);
        keptLog_ += lines.kept;
        logFile_->Append(lines.kept);
    }
}

void CRemoteInfoWnd::SessionLog(const wchar_t* text, int severity)
{
    QueueChange({PendingChange::Kind::kLog, text != nullptr ? text : L"", severity, false, LocalTimeText()});
}

void CRemoteInfoWnd::SetButtonEnabled(const wchar_t* name, bool state)
{
    QueueChange({PendingChange::Kind::kButton, name, 0, state, {}});
}

void CRemoteInfoWnd::EnableButtonWithFocus(const wchar_t* name)
{
    QueueChange({PendingChange::Kind::kButtonWithFocus, name, 0, true, {}});
}

void CRemoteInfoWnd::NetworkNumberKnown(const std::wstring& number)
{
    // Written on the UI thread, which also writes the language to the same file.
    QueueChange({PendingChange::Kind::kKnownNumber, number, 0, false, {}});
}

void CRemoteInfoWnd::ShowInterfaces(const std::vector<FoundInterface>& interfaces, size_t chatWith)
{
    PendingChange change {PendingChange::Kind::kInterfaces, {}, 0, false, {}};
    change.interfaces = interfaces;
    change.chatWith = chatWith;
    QueueChange(std::move(change));
}

void CRemoteInfoWnd::QueueChange(PendingChange change)
{
    bool first;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        first = pending_.empty();
        pending_.push_back(std::move(change));
    }
    // One message per batch: the UI thread takes everything queued until it runs. A post to a
    // window that is gone fails, and the queue goes with the object.
    if (first)
        PostMessage(kApplySessionChanges, 0, 0);
}

void CRemoteInfoWnd::ApplyPendingChanges()
{
    std::vector<PendingChange> changes;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        changes.swap(pending_);
    }
    for (const PendingChange& change : changes) {
        if (change.kind == PendingChange::Kind::kLog)
            AppendToLog(change.text, change.severity, change.time);
        else if (change.kind == PendingChange::Kind::kKnownNumber)
            WriteLastNetworkNumberSetting(change.text); // without a settings file it is not kept
        else if (change.kind == PendingChange::Kind::kInterfaces) {
            interfaces_ = change.interfaces;
            chatWith_ = change.chatWith;
            ShowInterfaceList();
        } else
            ApplyButton(change);
    }
}

void CRemoteInfoWnd::AppendToLog(const std::wstring& text, int severity, const std::wstring& time)
{
    // Kept even without a log box to show it.
    const bool error = severity == SessionWindowSide::kSeverityError;
    SessionLogLines::Formatted lines = logLines_.Add(text, error, time);
    keptLog_ += lines.kept;
    if (logFile_)
        logFile_->Append(lines.kept);
    auto* box = dynamic_cast<CRichEditUI*>(paintManager_.FindControl(L"InfoBox"));
    if (box != nullptr)
        AppendColouredText(*box, lines.shown, error ? kErrorColour : kInformationColour);
}

void CRemoteInfoWnd::ApplyButton(const PendingChange& change)
{
    CControlUI* button = paintManager_.FindControl(change.text.c_str());
    if (button == nullptr)
        return;
    button->SetEnabled(change.enabled);
    button->NeedParentUpdate();
    if (change.kind == PendingChange::Kind::kButtonWithFocus) {
        button->NeedUpdate();
        // Only on the page the user sees: on the chat page the focus stays where the user types
        // (a focused hidden Connect would take the next space of a chat message as a click).
        if (IsWindowVisible(GetHWND()))
            button->SetFocus();
    } else {
        ShowWindow(true, true);
    }
}
