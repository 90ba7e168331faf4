#pragma once
// CYesNoMessageBoxDlg: a modal question ("tip_message" of yes_no_messageboxdlg.xml) answered by
// "btn_yes" (result IDYES, 6) or "btn_no" (result IDNO, 7); other clicks change nothing. The
// system close command ends it with 0 and ends the program's message loop. Create with new; it
// deletes itself once its window is gone.

#include "ui/tip_message_dlg.h"

class CYesNoMessageBoxDlg : public CTipMessageDlg
{
public:
    explicit CYesNoMessageBoxDlg(CDuiString messageText);

    LPCTSTR GetWindowClassName() const override;
    void Notify(TNotifyUI& msg) override;

private:
    ~CYesNoMessageBoxDlg() override = default;
};
