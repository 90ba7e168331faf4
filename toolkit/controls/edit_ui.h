#pragma once
// CEditUI: a text input (class "Edit"), one line or, with multiline, several.
//
// Keys: Enter raises "return" and Esc raises "escape" to the receivers; in a one-line edit Enter
// also clicks the window's default button and Esc its cancel button (CPaintManagerUI). A
// multi-line edit makes a new line on Shift+Enter; plain Enter makes a new line too unless the
// skin sets wantreturn="false", where it only raises "return" (a chat input: Enter sends).

#include "toolkit/controls/label_ui.h"

class CEditUI : public CLabelUI
{
public:
    CEditUI();
    ~CEditUI() override;

    LPCTSTR GetClass() const override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    CDuiString GetText() const override;

    void SetReadOnly(bool bReadOnly);
    bool IsReadOnly() const;
    void SetMaxChar(int uMax); // 0: no limit
    int GetMaxChar() const;
    void SetPasswordMode(bool bPasswordMode);
    bool IsPasswordMode() const;
    void SetMultiLine(bool bMultiLine); // before the widget exists (skin attribute)
    bool IsMultiLine() const;
    void SetWantReturn(bool bWantReturn);
    bool IsWantReturn() const;
    // Selects the whole text once the widget shows the text set last, so that typing replaces it.
    // UI thread.
    void SetSelAll();
    // True once, after SetSelAll, for the backend that applies the selection. UI thread.
    bool TakeSelectAll();

private:
    // Set while the tree is built or on the UI thread.
    bool readOnly_ = false;
    bool multiLine_ = false;
    bool wantReturn_ = true;
    bool password_ = false;
    int maxChar_ = 0;
    bool selectAllWanted_ = false; // UI thread
};
