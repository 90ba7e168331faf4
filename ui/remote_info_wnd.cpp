#include "ui/remote_info_wnd.h"

#include <cwchar>

#include "app/settings.h"
#include "platform/local_time.h"
#include "platform/synch.h"
#include "platform/thread.h"
#include "session/session_worker.h"
#include "session/session_worker_stop.h"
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
    : chrome_(*this, paintManager_, *this, L"remote_info.xml")
{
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
        chatChannel = chatWnd != nullptr ? &chatWnd->Channel() : nullptr;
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
        if (::IsWindow(hwnd))
            ::DestroyWindow(hwnd);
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
        else
            ApplyButton(change);
    }
}

void CRemoteInfoWnd::AppendToLog(const std::wstring& text, int severity, const std::wstring& time)
{
    auto* box = dynamic_cast<CRichEditUI*>(paintManager_.FindControl(L"InfoBox"));
    if (box == nullptr)
        return;
    // A text may continue a line that an earlier append began; only a new line gets the time.
    std::wstring stamped;
    for (wchar_t c : text) {
        if (atLineStart_) {
            stamped += time + L" ";
            atLineStart_ = false;
        }
        stamped += c;
        if (c == L'\n')
            atLineStart_ = true;
    }
    AppendColouredText(*box, stamped,
                       severity == SessionWindowSide::kSeverityError ? kErrorColour : kInformationColour);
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
        button->SetFocus();
    } else {
        ShowWindow(true, true);
    }
}
