#include "toolkit/controls/rich_edit_ui.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <mutex>
#include <vector>

#include "toolkit/internal/control_private.h"
#include "toolkit/paint_manager_ui.h"

using namespace toolkit;

namespace {

struct RichFormat
{
    COLORREF color = 0;
    bool autoColor = true;
    bool underline = false;
    bool link = false;
    bool bold = false;
    bool operator==(const RichFormat&) const = default;
};

struct RichRun
{
    long start;
    long length;
    RichFormat format;
};

enum class OpKind { Append, Para };

struct RenderOp
{
    OpKind kind;
    long start;
    long end;
    std::wstring text;
    RichFormat format;
    long indent = 0;
};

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

QTextCharFormat ToQt(const RichFormat& f, const QColor& autoColor)
{
    QTextCharFormat q;
    q.setForeground(f.autoColor ? autoColor : QColor(GetRValue(f.color), GetGValue(f.color), GetBValue(f.color)));
    q.setFontUnderline(f.underline || f.link);
    q.setAnchor(f.link);
    q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    return q;
}

} // namespace

struct RichEditModel
{
    std::mutex mutex;
    std::wstring text;
    std::vector<RichRun> runs; // in order, contiguous, covering the whole text
    long selStart = 0;
    long selEnd = 0;
    std::vector<RenderOp> pending;
    bool resetWidget = false;
    bool scrollToEnd = false;
    bool flushScheduled = false;
    bool readOnly = true;
    bool wantReturn = true;
    bool vscroll = true;
    bool rendering = false; // UI thread: the widget is changed by a flush, not by the user

    long Length() const { return static_cast<long>(text.size()); }

    // Index of the run holding position pos (pos < Length()).
    size_t RunAt(long pos) const
    {
        auto it = std::upper_bound(runs.begin(), runs.end(), pos, [](long p, const RichRun& r) { return p < r.start; });
        return static_cast<size_t>(std::max<std::ptrdiff_t>(0, (it - runs.begin()) - 1));
    }

    RichFormat FormatBefore(long pos) const
    {
        if (runs.empty())
            return RichFormat();
        if (pos <= 0)
            return runs.front().format;
        return runs[RunAt(pos - 1)].format;
    }

    // Splits so that a run starts at pos (0 < pos < Length()).
    void SplitAt(long pos)
    {
        if (pos <= 0 || pos >= Length())
            return;
        size_t i = RunAt(pos);
        RichRun& r = runs[i];
        if (r.start == pos)
            return;
        RichRun tail {pos, r.start + r.length - pos, r.format};
        r.length = pos - r.start;
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    }

    void MergeAround(size_t i)
    {
        if (i + 1 < runs.size() && runs[i].format == runs[i + 1].format) {
            runs[i].length += runs[i + 1].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        if (i > 0 && i < runs.size() && runs[i - 1].format == runs[i].format) {
            runs[i - 1].length += runs[i].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    void Replace(long a, long b, const std::wstring& t, const RichFormat& format)
    {
        const long removed = b - a;
        const long added = static_cast<long>(t.size());
        if (a == Length() && removed == 0) {
            text += t;
            if (added > 0) {
                if (!runs.empty() && runs.back().format == format)
                    runs.back().length += added;
                else
                    runs.push_back({a, added, format});
            }
            return;
        }
        text.replace(static_cast<size_t>(a), static_cast<size_t>(removed), t);
        // Rebuild the runs around the change; edits inside the text are rare (user editing).
        std::vector<RichRun> out;
        for (const RichRun& r : runs) {
            const long rs = r.start;
            const long re = r.start + r.length;
            if (re <= a) {
                out.push_back(r);
            } else if (rs >= b) {
                out.push_back({rs - removed + added, r.length, r.format});
            } else {
                if (rs < a)
                    out.push_back({rs, a - rs, r.format});
                if (re > b)
                    out.push_back({b - removed + added, re - b, r.format});
            }
        }
        if (added > 0)
            out.push_back({a, added, format});
        std::sort(out.begin(), out.end(), [](const RichRun& x, const RichRun& y) { return x.start < y.start; });
        runs.clear();
        for (const RichRun& r : out) {
            if (r.length <= 0)
                continue;
            if (!runs.empty() && runs.back().format == r.format)
                runs.back().length += r.length;
            else
                runs.push_back(r);
        }
    }

    void FormatRange(long a, long b, const CHARFORMAT2W& cf)
    {
        if (a >= b)
            return;
        SplitAt(a);
        SplitAt(b);
        size_t i = RunAt(a);
        size_t first = i;
        for (; i < runs.size() && runs[i].start < b; ++i)
            runs[i].format = Apply(runs[i].format, cf);
        // Merge neighbours with equal formats, back to front.
        size_t last = std::min(i, runs.size() - 1);
        for (size_t j = last + 1; j-- > first;)
            MergeAround(j);
    }
};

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

QWidget* CRichEditUI::CreateWidget(QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setUndoRedoEnabled(false);
    edit->setReadOnly(model_->readOnly);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(model_->vscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(true);
    InitWidget(this, edit);
    ControlPrivate& d = *GetPrivate();
    QObject::connect(edit, &QPlainTextEdit::textChanged, d.agent.get(), [this, edit] {
        if (model_->rendering)
            return;
        // The user edited the text: it becomes plain text without runs.
        {
            std::lock_guard lock(model_->mutex);
            const std::wstring text = edit->toPlainText().toStdWString();
            model_->text.clear();
            model_->runs.clear();
            model_->Replace(0, 0, text, RichFormat());
            model_->selStart = model_->selEnd = model_->Length();
            model_->pending.clear();
            model_->resetWidget = false;
        }
        if (GetManager() != nullptr)
            GetManager()->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    });
    d.agent->filter = [this](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (enter && !model_->readOnly) {
            if (ke->modifiers() & Qt::ShiftModifier) {
                if (auto* w = qobject_cast<QPlainTextEdit*>(GetWidget()))
                    w->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            if (GetManager() != nullptr)
                GetManager()->SendNotify(this, DUI_MSGTYPE_RETURN);
            return !model_->wantReturn;
        }
        return false;
    };
    edit->installEventFilter(d.agent.get());
    {
        std::lock_guard lock(model_->mutex);
        model_->resetWidget = true;
    }
    ApplyToWidget();
    FlushToWidget();
    return edit;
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
    ApplyToWidget();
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
            if (!m.pending.empty() && m.pending.back().kind == OpKind::Append && m.pending.back().end == a
                && m.pending.back().format == format) {
                m.pending.back().text += text;
                m.pending.back().end += static_cast<long>(text.size());
            } else {
                m.pending.push_back({OpKind::Append, a, a + static_cast<long>(text.size()), text, format});
            }
        } else if (!append) {
            m.resetWidget = true;
        }
        m.selStart = m.selEnd = a + static_cast<long>(text.size());
    }
    ApplyToWidget();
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
        if (!m.resetWidget) {
            // The usual log append: the text just appended gets its colour before it is drawn.
            RenderOp* last = m.pending.empty() ? nullptr : &m.pending.back();
            if (last != nullptr && last->kind == OpKind::Append && last->start == a && last->end == b) {
                last->format = Apply(last->format, cf);
                if (m.pending.size() >= 2) {
                    RenderOp& before = m.pending[m.pending.size() - 2];
                    if (before.kind == OpKind::Append && before.end == last->start && before.format == last->format) {
                        before.text += last->text;
                        before.end = last->end;
                        m.pending.pop_back();
                    }
                }
            } else if (last != nullptr && last->kind == OpKind::Append && b > last->start) {
                m.resetWidget = true;
            } else {
                m.resetWidget = true; // text already drawn changed its format: redraw from the model
            }
        }
    }
    ApplyToWidget();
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
        RenderOp op {OpKind::Para, std::min(m.selStart, m.selEnd), std::max(m.selStart, m.selEnd), std::wstring(),
                     RichFormat()};
        op.indent = pf.dxStartIndent;
        // Indent 0 is what every paragraph has: nothing to draw.
        if (op.indent != 0)
            m.pending.push_back(op);
    }
    ApplyToWidget();
    return true;
}

void CRichEditUI::EndDown()
{
    {
        std::lock_guard lock(model_->mutex);
        model_->scrollToEnd = true;
    }
    ApplyToWidget();
}

void CRichEditUI::SetReadOnly(bool bReadOnly)
{
    model_->readOnly = bReadOnly;
    RunOnUiThread([this] {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(GetWidget()))
            edit->setReadOnly(model_->readOnly);
    });
}

bool CRichEditUI::IsReadOnly() const
{
    return model_->readOnly;
}

void CRichEditUI::SetWantReturn(bool bWantReturn)
{
    model_->wantReturn = bWantReturn;
}

void CRichEditUI::ApplyToWidget()
{
    // Any thread: schedule one flush for everything pending.
    {
        std::lock_guard lock(model_->mutex);
        if (model_->flushScheduled)
            return;
        model_->flushScheduled = true;
    }
    ControlAgent* agent = GetPrivate()->agent.get();
    if (agent == nullptr)
        return;
    QMetaObject::invokeMethod(
        agent,
        [this] {
            CControlUI::ApplyToWidget();
            FlushToWidget();
        },
        Qt::QueuedConnection);
}

void CRichEditUI::FlushToWidget()
{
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
    auto* edit = qobject_cast<QPlainTextEdit*>(GetWidget());
    if (edit == nullptr)
        return;
    model_->rendering = true;
    const QColor autoColor = edit->palette().color(QPalette::Text);
    QTextDocument* doc = edit->document();
    QTextCursor cursor(doc);
    if (reset) {
        doc->clear();
        cursor = QTextCursor(doc);
        cursor.beginEditBlock();
        for (const RichRun& r : runs)
            cursor.insertText(
                QString::fromStdWString(text.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length))),
                ToQt(r.format, autoColor));
        cursor.endEditBlock();
        // Appends recorded before the reset are part of the model text already.
        ops.erase(std::remove_if(ops.begin(), ops.end(), [](const RenderOp& op) { return op.kind == OpKind::Append; }),
                  ops.end());
    }
    for (const RenderOp& op : ops) {
        if (op.kind == OpKind::Append) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QString::fromStdWString(op.text), ToQt(op.format, autoColor));
        } else if (op.kind == OpKind::Para) {
            QTextCursor c(doc);
            c.setPosition(std::min<int>(static_cast<int>(op.start), doc->characterCount() - 1));
            c.setPosition(std::min<int>(static_cast<int>(op.end), doc->characterCount() - 1), QTextCursor::KeepAnchor);
            QTextBlockFormat bf;
            bf.setIndent(0);
            bf.setTextIndent(0);
            bf.setLeftMargin(static_cast<qreal>(op.indent) / 15.0); // twips to pixels at 96 dpi
            c.mergeBlockFormat(bf);
        }
    }
    model_->rendering = false;
    if (scroll) {
        QScrollBar* bar = edit->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}
