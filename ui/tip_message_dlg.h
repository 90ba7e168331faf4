#pragma once
// CTipMessageDlg: what the program's two message dialogs share: a skin whose "tip_message" shows
// one text, the shared window chrome, CS_DBLCLKS, and the program's lifetime rule for windows.
// The dialogs (CMessageBoxDlg, CYesNoMessageBoxDlg) add their window class name and the answers
// their buttons give.
//
// Ownership: create with new; the dialog deletes itself once its window is gone. UI thread only.

#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/window_chrome.h"

class CTipMessageDlg : public CWindowWnd, public INotifyUI
{
public:
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

protected:
    // skinFile: the dialog's skin in the resource folder; messageText: shown in "tip_message".
    CTipMessageDlg(LPCTSTR skinFile, CDuiString messageText);
    ~CTipMessageDlg() override = default;

    CPaintManagerUI paintManager_;

private:
    CDuiString messageText_;
    CWindowChrome chrome_;
};
