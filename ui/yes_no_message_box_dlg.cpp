#include "ui/yes_no_message_box_dlg.h"

#include "toolkit/controls/control_ui.h"

CYesNoMessageBoxDlg::CYesNoMessageBoxDlg(CDuiString messageText)
    : CTipMessageDlg(L"yes_no_messageboxdlg.xml", std::move(messageText))
{
}

LPCTSTR CYesNoMessageBoxDlg::GetWindowClassName() const
{
    return L"UIYesNoMessageBoxDlg";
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
