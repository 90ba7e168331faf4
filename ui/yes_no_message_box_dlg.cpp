#include "ui/yes_no_message_box_dlg.h"

#include "toolkit/controls/control_ui.h"

CYesNoMessageBoxDlg::CYesNoMessageBoxDlg(CDuiString messageText)
    : messageText_(std::move(messageText))
    , chrome_(*this, paintManager_, *this, L"yes_no_messageboxdlg.xml", [this] {
        if (CControlUI* tip = paintManager_.FindControl(L"tip_message"))
            tip->SetText(messageText_);
    })
{
}

LPCTSTR CYesNoMessageBoxDlg::GetWindowClassName() const
{
    return L"UIYesNoMessageBoxDlg";
}

UINT CYesNoMessageBoxDlg::GetClassStyle() const
{
    return CS_DBLCLKS;
}

LRESULT CYesNoMessageBoxDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    return chrome_.PassOn(uMsg, wParam, lParam);
}

void CYesNoMessageBoxDlg::OnFinalMessage(HWND)
{
    delete this;
}

void CYesNoMessageBoxDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType != DUI_MSGTYPE_CLICK)
        return;
    // Compared with the controls the manager finds by name, so that a skin without one of the
    // buttons simply cannot give that answer.
    CControlUI* yes = paintManager_.FindControl(L"btn_yes");
    CControlUI* no = paintManager_.FindControl(L"btn_no");
    if (yes != nullptr && msg.pSender == yes)
        Close(IDYES);
    else if (no != nullptr && msg.pSender == no)
        Close(IDNO);
}
