#include "toolkit/core/rich_text_model.h"

namespace toolkit {

std::wstring Normalise(const wchar_t* text)
{
    std::wstring out;
    if (text == nullptr)
        return out;
    for (const wchar_t* p = text; *p != 0; ++p) {
        if (*p == L'\r') {
            out.push_back(L'\n');
            if (p[1] == L'\n')
                ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

RichFormat Apply(RichFormat f, const CHARFORMAT2W& cf)
{
    if ((cf.dwMask & CFM_COLOR) != 0) {
        f.autoColor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
        f.color = cf.crTextColor;
    }
    if ((cf.dwMask & CFM_UNDERLINE) != 0)
        f.underline = (cf.dwEffects & CFE_UNDERLINE) != 0;
    if ((cf.dwMask & CFM_UNDERLINETYPE) != 0 && cf.bUnderlineType == 0 && (cf.dwMask & CFM_UNDERLINE) == 0)
        f.underline = false;
    if ((cf.dwMask & CFM_LINK) != 0)
        f.link = (cf.dwEffects & CFE_LINK) != 0;
    if ((cf.dwMask & CFM_BOLD) != 0)
        f.bold = (cf.dwEffects & CFE_BOLD) != 0;
    return f;
}

} // namespace toolkit

using toolkit::OpKind;
using toolkit::RenderOp;
using toolkit::RichFormat;

std::wstring RichEditModel::Text() const
{
    std::lock_guard lock(mutex);
    return text;
}

long RichEditModel::TextLength() const
{
    std::lock_guard lock(mutex);
    return Length();
}

void RichEditModel::SetText(const wchar_t* newText)
{
    const std::wstring t = toolkit::Normalise(newText);
    std::lock_guard lock(mutex);
    Replace(0, Length(), t, RichFormat());
    selStart = selEnd = Length();
    pending.clear();
    resetWidget = true;
}

void RichEditModel::SetSelection(long start, long end)
{
    std::lock_guard lock(mutex);
    const long len = Length();
    if (start < 0) {
        selStart = selEnd = len;
        return;
    }
    if (end < 0 || end > len)
        end = len;
    selStart = std::min(start, len);
    selEnd = end;
}

void RichEditModel::Selection(long& start, long& end) const
{
    std::lock_guard lock(mutex);
    start = selStart;
    end = selEnd;
}

void RichEditModel::ReplaceSelection(const wchar_t* newText)
{
    const std::wstring t = toolkit::Normalise(newText);
    const long added = static_cast<long>(t.size());
    std::lock_guard lock(mutex);
    const long a = std::min(selStart, selEnd);
    const long b = std::max(selStart, selEnd);
    const bool append = a == Length() && a == b;
    const RichFormat format = FormatBefore(a);
    Replace(a, b, t, format);
    if (append && !t.empty()) {
        if (!pending.empty() && pending.back().kind == OpKind::kAppend && pending.back().end == a
            && pending.back().format == format) {
            pending.back().text += t;
            pending.back().end += added;
        } else {
            pending.push_back({OpKind::kAppend, a, a + added, t, format});
        }
    } else if (!append) {
        resetWidget = true;
    }
    selStart = selEnd = a + added;
}

bool RichEditModel::FormatSelection(const CHARFORMAT2W& cf)
{
    std::lock_guard lock(mutex);
    const long a = std::min(selStart, selEnd);
    const long b = std::max(selStart, selEnd);
    if (a >= b)
        return false;
    FormatRange(a, b, cf);
    RecordFormat(a, b, cf);
    return true;
}

bool RichEditModel::FormatAt(long pos, CHARFORMAT2W& cf) const
{
    std::lock_guard lock(mutex);
    if (pos < 0 || pos >= Length())
        return false;
    const RichFormat& f = runs[RunAt(pos)].format;
    cf = CHARFORMAT2W();
    cf.dwMask = CFM_COLOR | CFM_UNDERLINE | CFM_LINK | CFM_BOLD;
    cf.crTextColor = f.color;
    cf.dwEffects = (f.autoColor ? CFE_AUTOCOLOR : 0) | (f.underline ? CFE_UNDERLINE : 0) | (f.link ? CFE_LINK : 0)
        | (f.bold ? CFE_BOLD : 0);
    return true;
}

void RichEditModel::IndentSelection(long indent)
{
    // Indent 0 is what every paragraph has: nothing to draw.
    if (indent == 0)
        return;
    std::lock_guard lock(mutex);
    RenderOp op {OpKind::kPara, std::min(selStart, selEnd), std::max(selStart, selEnd), std::wstring(), RichFormat()};
    op.indent = indent;
    pending.push_back(op);
}

void RichEditModel::RequestScrollToEnd()
{
    std::lock_guard lock(mutex);
    scrollToEnd = true;
}

void RichEditModel::RequestShow(long pos)
{
    std::lock_guard lock(mutex);
    showPos = std::clamp(pos, 0L, Length());
}

void RichEditModel::TakeUserText(const std::wstring& userText)
{
    const std::wstring t = toolkit::Normalise(userText.c_str());
    std::lock_guard lock(mutex);
    text.clear();
    runs.clear();
    Replace(0, 0, t, RichFormat());
    selStart = selEnd = Length();
    pending.clear();
    resetWidget = false;
}

toolkit::RenderBatch RichEditModel::TakePending()
{
    toolkit::RenderBatch batch;
    {
        std::lock_guard lock(mutex);
        flushScheduled = false;
        batch.reset = resetWidget;
        batch.scrollToEnd = scrollToEnd;
        batch.showPos = showPos;
        resetWidget = false;
        scrollToEnd = false;
        showPos = -1;
        batch.ops.swap(pending);
        if (batch.reset) {
            batch.runs = runs;
            batch.text = text;
        }
    }
    // Appends recorded before a reset are part of the model text already.
    if (batch.reset)
        batch.ops.erase(std::remove_if(batch.ops.begin(), batch.ops.end(),
                                       [](const RenderOp& op) { return op.kind == OpKind::kAppend; }),
                        batch.ops.end());
    return batch;
}

bool RichEditModel::ScheduleRender()
{
    std::lock_guard lock(mutex);
    if (flushScheduled)
        return false;
    flushScheduled = true;
    return true;
}
