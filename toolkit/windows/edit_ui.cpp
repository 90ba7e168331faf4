// CEditUI in the Win32 backend: a native EDIT child window; the control keeps its text so that
// any thread can read it.
#include "toolkit/controls/edit_ui.h"

#include "toolkit/windows/control_private.h"
#include "toolkit/windows/paint_manager_private.h"

using namespace toolkit;

CEditUI::CEditUI() = default;

CEditUI::~CEditUI() = default;

LPCTSTR CEditUI::GetClass() const
{
    return L"Edit";
}

// Null pointers are compared as empty strings here, but names not handled are passed on to the
// label with the original pointers.
void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    const std::wstring name = pstrName != nullptr ? pstrName : L"";
    const std::wstring value = pstrValue != nullptr ? pstrValue : L"";
    if (name == L"readonly")
        readOnly_ = ParseBool(value);
    else if (name == L"multiline")
        multiLine_ = ParseBool(value);
    else if (name == L"wantreturn")
        wantReturn_ = ParseBool(value);
    else if (name == L"password")
        password_ = ParseBool(value);
    else if (name == L"maxchar")
        maxChar_ = ParseInt(value);
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

// Reads the text kept in the label, not the native window, so no message has to be sent to the UI
// thread.
CDuiString CEditUI::GetText() const
{
    return CLabelUI::GetText();
}

// Stores the flag and asks for a repaint without a new layout; the native window is not touched
// here.
void CEditUI::SetReadOnly(bool bReadOnly)
{
    readOnly_ = bReadOnly;
    Invalidate();
}

bool CEditUI::IsReadOnly() const
{
    return readOnly_;
}

void CEditUI::SetMaxChar(int uMax)
{
    maxChar_ = uMax;
    Invalidate();
}

int CEditUI::GetMaxChar() const
{
    return maxChar_;
}

void CEditUI::SetPasswordMode(bool bPasswordMode)
{
    password_ = bPasswordMode;
    Invalidate();
}

// Only records the flag and requests no update, as does SetWantReturn.
void CEditUI::SetMultiLine(bool bMultiLine)
{
    multiLine_ = bMultiLine;
}

bool CEditUI::IsMultiLine() const
{
    return multiLine_;
}

void CEditUI::SetWantReturn(bool bWantReturn)
{
    wantReturn_ = bWantReturn;
}

bool CEditUI::IsWantReturn() const
{
    return wantReturn_;
}
