/*
 * Common base of dialogs that show one text: it keeps the text until the chrome runs the callback,
 * which puts it into "tip_message".
 */
#include "ui/tip_message_dlg.h"

#include "toolkit/controls/control_ui.h"

CTipMessageDlg::CTipMessageDlg(LPCTSTR skinFile, CDuiString messageText)
    : messageText_(std::move(messageText))
    , chrome_(*this, paintManager_, *this, skinFile, [this] {
        if (CControlUI* tip = paintManager_.FindControl(L"tip_message"))
            tip->SetText(messageText_);
    })
{
}

UINT CTipMessageDlg::GetClassStyle() const
{
    return CS_DBLCLKS;
}

LRESULT CTipMessageDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    // The chrome answers first; what it does not handle is passed on below.
    if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
        return lRes;
    return chrome_.PassOn(uMsg, wParam, lParam);
}

void CTipMessageDlg::OnFinalMessage(HWND)
{
    delete this;
}
