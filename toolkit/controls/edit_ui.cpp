// CEditUI: what every backend shares - the edit's settings from the skin and the program. The
// text is the control's (any thread); the widget or native edit follows it.
#include "toolkit/controls/edit_ui.h"

#include <string>

#include "toolkit/core/attribute_values.h"

using namespace toolkit;

CEditUI::CEditUI() = default;

CEditUI::~CEditUI() = default;

LPCTSTR CEditUI::GetClass() const
{
    return L"Edit";
}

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

CDuiString CEditUI::GetText() const
{
    return CLabelUI::GetText();
}

void CEditUI::SetReadOnly(bool bReadOnly)
{
    readOnly_ = bReadOnly;
    StateChanged(false);
}

bool CEditUI::IsReadOnly() const
{
    return readOnly_;
}

void CEditUI::SetMaxChar(int uMax)
{
    maxChar_ = uMax;
    StateChanged(false);
}

int CEditUI::GetMaxChar() const
{
    return maxChar_;
}

void CEditUI::SetPasswordMode(bool bPasswordMode)
{
    password_ = bPasswordMode;
    StateChanged(false);
}

bool CEditUI::IsPasswordMode() const
{
    return password_;
}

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

void CEditUI::SetSelAll()
{
    selectAllWanted_ = true;
    StateChanged(false);
}

bool CEditUI::TakeSelectAll()
{
    const bool wanted = selectAllWanted_;
    selectAllWanted_ = false;
    return wanted;
}
