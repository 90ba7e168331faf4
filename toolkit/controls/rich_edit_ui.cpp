// CRichEditUI: what every backend shares - the text model's operations and the skin attributes.
// The widget (qt/rich_edit_ui.cpp) or the native control (windows/rich_edit_ui.cpp) renders what
// the model has pending (ScheduleRender).
#include "toolkit/controls/rich_edit_ui.h"

#include <mutex>
#include <string>

#include "toolkit/core/attribute_values.h"
#include "toolkit/core/rich_text_model.h"

using namespace toolkit;

CRichEditUI::CRichEditUI()
    : model_(std::make_unique<RichEditModel>())
{
}

CRichEditUI::~CRichEditUI() = default;

RichEditModel& CRichEditUI::Model() const
{
    return *model_;
}

LPCTSTR CRichEditUI::GetClass() const
{
    return L"RichEdit";
}

void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    const std::wstring name = pstrName != nullptr ? pstrName : L"";
    const std::wstring value = pstrValue != nullptr ? pstrValue : L"";
    if (name == L"readonly")
        model_->readOnly = ParseBool(value);
    else if (name == L"wantreturn")
        model_->wantReturn = ParseBool(value);
    else if (name == L"vscrollbar")
        model_->vscroll = ParseBool(value);
    else if (name == L"text") {
        std::lock_guard lock(model_->mutex);
        model_->Replace(0, model_->Length(), Normalise(value.c_str()), RichFormat());
        model_->resetWidget = true;
    } else
        CControlUI::SetAttribute(pstrName, pstrValue);
}

CDuiString CRichEditUI::GetText() const
{
    return CDuiString(model_->Text());
}

void CRichEditUI::SetText(LPCTSTR pstrText)
{
    model_->SetText(pstrText);
    ScheduleRender();
}

long CRichEditUI::GetTextLength(DWORD) const
{
    return model_->TextLength();
}

void CRichEditUI::SetSel(long nStartChar, long nEndChar)
{
    model_->SetSelection(nStartChar, nEndChar);
}

void CRichEditUI::GetSel(long& nStartChar, long& nEndChar) const
{
    model_->Selection(nStartChar, nEndChar);
}

void CRichEditUI::ReplaceSel(LPCTSTR lpszNewText, bool)
{
    model_->ReplaceSelection(lpszNewText);
    ScheduleRender();
}

bool CRichEditUI::SetSelectionCharFormat(CHARFORMAT2W& cf)
{
    if (model_->FormatSelection(cf))
        ScheduleRender();
    return true;
}

bool CRichEditUI::GetCharFormatAt(long nPos, CHARFORMAT2W& cf) const
{
    return model_->FormatAt(nPos, cf);
}

bool CRichEditUI::SetParaFormat(PARAFORMAT2& pf)
{
    if ((pf.dwMask & PFM_STARTINDENT) == 0)
        return true;
    model_->IndentSelection(pf.dxStartIndent);
    ScheduleRender();
    return true;
}

void CRichEditUI::EndDown()
{
    model_->RequestScrollToEnd();
    ScheduleRender();
}

void CRichEditUI::ShowPosition(long nPos)
{
    model_->RequestShow(nPos);
    ScheduleRender();
}

bool CRichEditUI::IsReadOnly() const
{
    return model_->readOnly;
}

void CRichEditUI::SetWantReturn(bool bWantReturn)
{
    model_->wantReturn = bWantReturn;
}
