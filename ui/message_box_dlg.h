#pragma once
// CMessageBoxDlg: a modal notice with one text ("tip_message" of messageboxdlg.xml); any click
// closes it with result 0. Create with new; it deletes itself once its window is gone.

#include "ui/tip_message_dlg.h"

class CMessageBoxDlg : public CTipMessageDlg
{
public:
    explicit CMessageBoxDlg(CDuiString messageText);

    LPCTSTR GetWindowClassName() const override;
    void Notify(TNotifyUI& msg) override;

private:
    ~CMessageBoxDlg() override = default;
};
