#pragma once
// CYesNoMessageBoxDlg: a modal question ("tip_message" of yes_no_messageboxdlg.xml) answered by
// "btn_yes" (result IDYES, 6) or "btn_no" (result IDNO, 7); other clicks change nothing. The
// system close command ends it with 0 and ends the program's message loop. Create with new; it
// deletes itself once its window is gone.

#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/window_chrome.h"

class CYesNoMessageBoxDlg : public CWindowWnd, public INotifyUI
{
public:
    explicit CYesNoMessageBoxDlg(CDuiString messageText);

    LPCTSTR GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(TNotifyUI& msg) override;

private:
    ~CYesNoMessageBoxDlg() override = default;

    CDuiString messageText_;
    CPaintManagerUI paintManager_;
    CWindowChrome chrome_;
};
