/*
 * Supplies the skin, the class name and the click handling; the base class does the rest.
 */
#include "ui/message_box_dlg.h"

CMessageBoxDlg::CMessageBoxDlg(CDuiString messageText)
    : CTipMessageDlg(L"messageboxdlg.xml", std::move(messageText))
{
}

LPCTSTR CMessageBoxDlg::GetWindowClassName() const
{
    return L"UIMessageBoxDlg";
}

void CMessageBoxDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == DUI_MSGTYPE_CLICK)
        Close(0);
}
