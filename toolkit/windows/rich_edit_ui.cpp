// CRichEditUI in the Win32 backend: the Msftedit rich edit (RICHEDIT50W) as a native child. The
// shared model holds the text and its runs for every thread; the UI thread renders what is
// pending into the native control with EM_SETSEL, EM_SETCHARFORMAT and EM_REPLACESEL.
#include "toolkit/controls/rich_edit_ui.h"

#include <richedit.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "toolkit/core/rich_text_model.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/windows/control_painter.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/paint_manager_private.h"

using namespace toolkit;

namespace {

// Any thread: asks the UI thread to render what is pending (one update for many changes).
void ScheduleRender(CRichEditUI& edit)
{
    const ControlPrivate& d = *edit.GetPrivate();
    if (d.manager != nullptr && d.manager->GetPrivate() != nullptr)
        d.manager->GetPrivate()->RequestUpdate(false);
}

CHARFORMAT2W NativeFormat(const RichFormat& f, const ControlPrivate& d)
{
    CHARFORMAT2W cf {};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_COLOR | CFM_UNDERLINE | CFM_LINK | CFM_BOLD | CFM_FACE | CFM_SIZE | CFM_CHARSET;
    COLORREF text = RGB(0, 0, 0);
    BYTE alpha = 0;
    const std::wstring colour = AttributeOf(d, L"textcolor");
    if (!colour.empty())
        ParseColor(colour, text, alpha);
    cf.crTextColor = f.autoColor ? text : f.color;
    cf.dwEffects = (f.underline || f.link ? CFE_UNDERLINE : 0) | (f.link ? CFE_LINK : 0) | (f.bold ? CFE_BOLD : 0);
    const std::wstring size = AttributeOf(d, L"fontsize");
    const int pixels = size.empty() ? 13 : std::clamp(ParseInt(size), 6, 200);
    cf.yHeight = pixels * 15; // pixels to twips at 96 dpi
    cf.bCharSet = DEFAULT_CHARSET;
    wcsncpy(cf.szFaceName, UiFontFace(), LF_FACESIZE - 1);
    return cf;
}

// Inserts text with format at the end of the native control.
void AppendNative(HWND hwnd, const std::wstring& text, const CHARFORMAT2W& format)
{
    SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    CHARFORMAT2W cf = format;
    SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

} // namespace

void RichEditUserEdit(CRichEditUI& edit)
{
    // The user edited the text: it becomes plain text without runs.
    HWND hwnd = edit.GetPrivate()->native;
    if (hwnd == nullptr || edit.model_->rendering)
        return;
    GETTEXTLENGTHEX length {GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT n = SendMessageW(hwnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(0, n)) + 1, L'\0');
    GETTEXTEX get {};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    SendMessageW(hwnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    RichEditModel& m = *edit.model_;
    std::lock_guard lock(m.mutex);
    m.text.clear();
    m.runs.clear();
    m.Replace(0, 0, Normalise(text.c_str()), RichFormat());
    m.selStart = m.selEnd = m.Length();
    m.pending.clear();
    m.resetWidget = false;
}

CRichEditUI::CRichEditUI()
    : model_(std::make_unique<RichEditModel>())
{
}

CRichEditUI::~CRichEditUI() = default;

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
    std::lock_guard lock(model_->mutex);
    return CDuiString(model_->text);
}

void CRichEditUI::SetText(LPCTSTR pstrText)
{
    {
        std::lock_guard lock(model_->mutex);
        model_->Replace(0, model_->Length(), Normalise(pstrText), RichFormat());
        model_->selStart = model_->selEnd = model_->Length();
        model_->pending.clear();
        model_->resetWidget = true;
    }
    ScheduleRender(*this);
}

long CRichEditUI::GetTextLength(DWORD) const
{
    std::lock_guard lock(model_->mutex);
    return model_->Length();
}

void CRichEditUI::SetSel(long nStartChar, long nEndChar)
{
    std::lock_guard lock(model_->mutex);
    const long len = model_->Length();
    if (nStartChar < 0) {
        model_->selStart = model_->selEnd = len;
        return;
    }
    if (nEndChar < 0 || nEndChar > len)
        nEndChar = len;
    nStartChar = std::min(nStartChar, len);
    model_->selStart = nStartChar;
    model_->selEnd = nEndChar;
}

void CRichEditUI::GetSel(long& nStartChar, long& nEndChar) const
{
    std::lock_guard lock(model_->mutex);
    nStartChar = model_->selStart;
    nEndChar = model_->selEnd;
}

void CRichEditUI::ReplaceSel(LPCTSTR lpszNewText, bool)
{
    const std::wstring text = Normalise(lpszNewText);
    {
        std::lock_guard lock(model_->mutex);
        RichEditModel& m = *model_;
        const long a = std::min(m.selStart, m.selEnd);
        const long b = std::max(m.selStart, m.selEnd);
        const bool append = a == m.Length() && a == b;
        const RichFormat format = m.FormatBefore(a);
        m.Replace(a, b, text, format);
        if (append && !text.empty()) {
            if (!m.pending.empty() && m.pending.back().kind == OpKind::kAppend && m.pending.back().end == a
                && m.pending.back().format == format) {
                m.pending.back().text += text;
                m.pending.back().end += static_cast<long>(text.size());
            } else {
                m.pending.push_back({OpKind::kAppend, a, a + static_cast<long>(text.size()), text, format});
            }
        } else if (!append) {
            m.resetWidget = true;
        }
        m.selStart = m.selEnd = a + static_cast<long>(text.size());
    }
    ScheduleRender(*this);
}

bool CRichEditUI::SetSelectionCharFormat(CHARFORMAT2W& cf)
{
    {
        std::lock_guard lock(model_->mutex);
        RichEditModel& m = *model_;
        const long a = std::min(m.selStart, m.selEnd);
        const long b = std::max(m.selStart, m.selEnd);
        if (a >= b)
            return true;
        m.FormatRange(a, b, cf);
        m.RecordFormat(a, b, cf);
    }
    ScheduleRender(*this);
    return true;
}

bool CRichEditUI::GetCharFormatAt(long nPos, CHARFORMAT2W& cf) const
{
    std::lock_guard lock(model_->mutex);
    if (nPos < 0 || nPos >= model_->Length())
        return false;
    const RichFormat& f = model_->runs[model_->RunAt(nPos)].format;
    cf = CHARFORMAT2W();
    cf.dwMask = CFM_COLOR | CFM_UNDERLINE | CFM_LINK | CFM_BOLD;
    cf.crTextColor = f.color;
    cf.dwEffects = (f.autoColor ? CFE_AUTOCOLOR : 0) | (f.underline ? CFE_UNDERLINE : 0) | (f.link ? CFE_LINK : 0)
        | (f.bold ? CFE_BOLD : 0);
    return true;
}

bool CRichEditUI::SetParaFormat(PARAFORMAT2& pf)
{
    if ((pf.dwMask & PFM_STARTINDENT) == 0)
        return true;
    {
        std::lock_guard lock(model_->mutex);
        RichEditModel& m = *model_;
        RenderOp op {OpKind::kPara, std::min(m.selStart, m.selEnd), std::max(m.selStart, m.selEnd), std::wstring(),
                     RichFormat()};
        op.indent = pf.dxStartIndent;
        // Indent 0 is what every paragraph has: nothing to draw.
        if (op.indent != 0)
            m.pending.push_back(op);
    }
    ScheduleRender(*this);
    return true;
}

void CRichEditUI::EndDown()
{
    {
        std::lock_guard lock(model_->mutex);
        model_->scrollToEnd = true;
    }
    ScheduleRender(*this);
}

void CRichEditUI::SetReadOnly(bool bReadOnly)
{
    model_->readOnly = bReadOnly;
    ScheduleRender(*this);
}

bool CRichEditUI::IsReadOnly() const
{
    return model_->readOnly;
}

void CRichEditUI::SetWantReturn(bool bWantReturn)
{
    model_->wantReturn = bWantReturn;
}

void CRichEditUI::FlushToWidget()
{
    ControlPrivate& d = *GetPrivate();
    if (d.native == nullptr) {
        HWND parent = d.manager != nullptr ? d.manager->GetPaintWindow() : nullptr;
        if (parent == nullptr)
            return;
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
        if (model_->vscroll)
            style |= WS_VSCROLL;
        if (model_->readOnly)
            style |= ES_READONLY;
        d.native = CreateWindowExW(0, MSFTEDIT_CLASS, L"", style, 0, 0, 0, 0, parent, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        if (d.native == nullptr)
            return;
        COLORREF bk = GetSysColor(COLOR_WINDOW);
        BYTE alpha = 0;
        const std::wstring colour = AttributeOf(d, L"bkcolor");
        if (!colour.empty())
            ParseColor(colour, bk, alpha);
        SendMessageW(d.native, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(bk));
        SendMessageW(d.native, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
        SendMessageW(d.native, EM_SETUNDOLIMIT, 0, 0);
        CHARFORMAT2W cf = NativeFormat(RichFormat(), d);
        SendMessageW(d.native, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
        std::lock_guard lock(model_->mutex);
        model_->resetWidget = true;
    }
    std::vector<RenderOp> ops;
    std::vector<RichRun> runs;
    std::wstring text;
    bool reset;
    bool scroll;
    {
        std::lock_guard lock(model_->mutex);
        model_->flushScheduled = false;
        reset = model_->resetWidget;
        scroll = model_->scrollToEnd;
        model_->resetWidget = false;
        model_->scrollToEnd = false;
        ops.swap(model_->pending);
        if (reset) {
            runs = model_->runs;
            text = model_->text;
        }
    }
    if (!reset && ops.empty() && !scroll)
        return;
    HWND hwnd = d.native;
    model_->rendering = true;
    // The rich edit reports no change while the toolkit renders; only the user's edits count.
    SendMessageW(hwnd, EM_SETEVENTMASK, 0, 0);
    SendMessageW(hwnd, EM_SETREADONLY, model_->readOnly ? TRUE : FALSE, 0);
    if (reset) {
        SetWindowTextW(hwnd, L"");
        for (const RichRun& r : runs)
            AppendNative(hwnd, text.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)),
                         NativeFormat(r.format, d));
        // Appends recorded before the reset are part of the model text already.
        ops.erase(std::remove_if(ops.begin(), ops.end(), [](const RenderOp& op) { return op.kind == OpKind::kAppend; }),
                  ops.end());
    }
    for (const RenderOp& op : ops) {
        if (op.kind == OpKind::kAppend) {
            AppendNative(hwnd, op.text, NativeFormat(op.format, d));
        } else if (op.kind == OpKind::kPara) {
            SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(op.start), static_cast<LPARAM>(op.end));
            PARAFORMAT2 pf {};
            pf.cbSize = sizeof(pf);
            pf.dwMask = PFM_STARTINDENT;
            pf.dxStartIndent = op.indent;
            SendMessageW(hwnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        }
    }
    SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    if (scroll)
        SendMessageW(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
    SendMessageW(hwnd, EM_SETEVENTMASK, 0, model_->readOnly ? 0 : ENM_CHANGE);
    model_->rendering = false;
}
