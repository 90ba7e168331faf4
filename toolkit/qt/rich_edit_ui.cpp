#include "toolkit/controls/rich_edit_ui.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <mutex>
#include <vector>

#include "toolkit/core/rich_text_model.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/control_private.h"

using namespace toolkit;

namespace {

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
        m.RecordFormat(a, b, cf);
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
        RenderOp op {OpKind::kPara, std::min(m.selStart, m.selEnd), std::max(m.selStart, m.selEnd), std::wstring(),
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
    PostCall(agent, [this] {
        CControlUI::ApplyToWidget();
        FlushToWidget();
    });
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
        ops.erase(std::remove_if(ops.begin(), ops.end(), [](const RenderOp& op) { return op.kind == OpKind::kAppend; }),
                  ops.end());
    }
    for (const RenderOp& op : ops) {
        if (op.kind == OpKind::kAppend) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QString::fromStdWString(op.text), ToQt(op.format, autoColor));
        } else if (op.kind == OpKind::kPara) {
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
