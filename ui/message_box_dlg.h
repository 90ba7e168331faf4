#pragma once
// CMessageBoxDlg: a modal notice with one text ("tip_message" of messageboxdlg.xml); any click
// closes it with result 0. Create with new; it deletes itself once its window is gone.

#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/window_chrome.h"

class CMessageBoxDlg : public CWindowWnd, public INotifyUI
{
public:
    explicit CMessageBoxDlg(CDuiString messageText);

    LPCTSTR GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(TNotifyUI& msg) override;

private:
    ~CMessageBoxDlg() override = default;

    CDuiString messageText_;
    CPaintManagerUI paintManager_;
    CWindowChrome chrome_;
};
