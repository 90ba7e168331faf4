#include "ui/message_box_dlg.h"

#include "toolkit/controls/control_ui.h"

CMessageBoxDlg::CMessageBoxDlg(CDuiString messageText)
    : messageText_(std::move(messageText))
    , chrome_(*this, paintManager_, *this, L"messageboxdlg.xml", [this] {
        if (CControlUI* tip = paintManager_.FindControl(L"tip_message"))
            tip->SetText(messageText_);
    })
{
}

LPCTSTR CMessageBoxDlg::GetWindowClassName() const
{
    return L"UIMessageBoxDlg";
}

UINT CMessageBoxDlg::GetClassStyle() const
{
    return CS_DBLCLKS;
}

LRESULT CMessageBoxDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    return chrome_.PassOn(uMsg, wParam, lParam);
}

void CMessageBoxDlg::OnFinalMessage(HWND)
{
    delete this;
}

void CMessageBoxDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == DUI_MSGTYPE_CLICK)
        Close(0);
}
