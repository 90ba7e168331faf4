#include "ui/input_network_id_dlg.h"

#include "toolkit/ui_lib.h"
#include "ui/program_title.h"
#include "ui/yes_no_message_box_dlg.h"

namespace {
constexpr int kMessageInvalidNetworkNumber = 32;
constexpr size_t kNetworkNumberLength = 8;
constexpr DWORD kQuestionStyle = WS_POPUP | WS_VISIBLE;
constexpr DWORD kQuestionExStyle = WS_EX_TOOLWINDOW;
} // namespace

CInputNetworkIdDlg::CInputNetworkIdDlg(std::function<void(const CDuiString& enteredNetworkId)> onClosed)
    : askQuestion([this](const CDuiString& question) { return ShowQuestion(question); })
    , onClosed_(std::move(onClosed))
    , chrome_(*this, paintManager_, *this, L"input_nwid_dlg.xml")
{
}

bool CInputNetworkIdDlg::IsNetworkNumber(const CDuiString& text)
{
    const std::wstring& entry = text.Str();
    if (entry.size() != kNetworkNumberLength)
        return false;
    // The length is already right here, so "1234567" never gets this far, while "1234 678" fails
    // at the space.
    for (wchar_t c : entry) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

LPCTSTR CInputNetworkIdDlg::GetWindowClassName() const
{
    return L"UIInputIdDlg";
}

UINT CInputNetworkIdDlg::GetClassStyle() const
{
    return CS_DBLCLKS;
}

LRESULT CInputNetworkIdDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    return chrome_.PassOn(uMsg, wParam, lParam);
}

void CInputNetworkIdDlg::OnFinalMessage(HWND)
{
    if (onClosed_)
        onClosed_(enteredNetworkId);
    // Must stay last: the handler above still reads a member.
    delete this;
}

void CInputNetworkIdDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType != DUI_MSGTYPE_CLICK || msg.pSender == nullptr)
        return;
    if (msg.pSender == paintManager_.FindControl(L"btn_ok")) {
        CControlUI* entry = paintManager_.FindControl(L"nw_id");
        // A missing entry control gives an empty text, which the length check rejects like any
        // other bad entry.
        CDuiString text = entry != nullptr ? entry->GetText() : CDuiString();
        if (IsNetworkNumber(text)) {
            enteredNetworkId = text;
            PostMessage(WM_CLOSE, 0, 0);
            return;
        }
        // The 0 that ShowQuestion returns when its window could not be created also counts as "not
        // yes" and closes this dialog.
        if (askQuestion(CPaintManagerUI::GetMultiLanguageString(kMessageInvalidNetworkNumber)) != IDYES)
            PostMessage(WM_CLOSE, 0, 0);
    } else if (msg.pSender == paintManager_.FindControl(L"btn_cancel")) {
        PostMessage(WM_CLOSE, 0, 0);
    }
}

void CInputNetworkIdDlg::OfferNetworkNumber(const CDuiString& number)
{
    auto* entry = dynamic_cast<CEditUI*>(paintManager_.FindControl(L"nw_id"));
    if (entry == nullptr || number.IsEmpty())
        return;
    entry->SetText(number.GetData());
    entry->SetSelAll();
}

UINT CInputNetworkIdDlg::ShowQuestion(const CDuiString& question)
{
    // The question deletes itself once its window is gone.
    auto* dialog = new CYesNoMessageBoxDlg(question);
    HWND questionWindow
        = dialog->Create(::GetParent(m_hWnd), L"BusyBoxDlg", kQuestionStyle, kQuestionExStyle, 0, 0, 450, 350);
    ShowProgramTitle(questionWindow);
    // After a failed creation the dialog object is not touched again.
    if (questionWindow == nullptr)
        return 0;
    dialog->CenterWindow();
    return dialog->ShowModal();
}
