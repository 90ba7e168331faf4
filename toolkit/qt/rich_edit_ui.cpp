// CRichEditUI in the Qt backend: a QPlainTextEdit that renders what the shared text model has
// pending, on the UI thread; the user's edits go back into the model.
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

// Appends text at the end of the document. A log line ends with a line break, so the document
// ends with an empty paragraph, and inserting "line\n" into it is reported as a change that ends
// in the paragraph before the last: Qt's plain-text layout then repaints the whole view at every
// append. The same text is written as the line break that ended the previous paragraph followed
// by the new line ("\nline" in place of that break), in one edit, so the change ends in the last
// paragraph and only the paragraphs that changed are repainted, as for QPlainTextEdit's own
// appendPlainText. The document's text is the same either way.
void AppendToDocument(QTextDocument* doc, const QString& text, const QTextCharFormat& format)
{
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    const bool endsWithEmptyParagraph = doc->blockCount() > 1 && cursor.block().length() == 1;
    if (!endsWithEmptyParagraph || !text.endsWith(QLatin1Char('\n'))) {
        cursor.insertText(text, format);
        return;
    }
    // The new paragraphs take the empty one's formats, as they would by inserting into it.
    const QTextBlockFormat paragraphFormat = cursor.blockFormat();
    const QTextCharFormat paragraphCharFormat = cursor.blockCharFormat();
    cursor.beginEditBlock();
    cursor.deletePreviousChar();
    cursor.insertBlock(paragraphFormat, paragraphCharFormat);
    cursor.insertText(text.chopped(1), format);
    cursor.insertBlock(paragraphFormat, format);
    cursor.endEditBlock();
}

} // namespace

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
        model_->TakeUserText(edit->toPlainText().toStdWString());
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

void CRichEditUI::SetReadOnly(bool bReadOnly)
{
    model_->readOnly = bReadOnly;
    RunOnUiThread([this] {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(GetWidget()))
            edit->setReadOnly(model_->readOnly);
    });
}

void CRichEditUI::ScheduleRender()
{
    ApplyToWidget();
}

void CRichEditUI::ApplyToWidget()
{
    // Any thread: schedule one flush for everything pending.
    if (!model_->ScheduleRender())
        return;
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
    const RenderBatch batch = model_->TakePending();
    auto* edit = qobject_cast<QPlainTextEdit*>(GetWidget());
    if (edit == nullptr)
        return;
    model_->rendering = true;
    const QColor autoColor = edit->palette().color(QPalette::Text);
    QTextDocument* doc = edit->document();
    QTextCursor cursor(doc);
    if (batch.reset) {
        doc->clear();
        cursor = QTextCursor(doc);
        cursor.beginEditBlock();
        for (const RichRun& r : batch.runs)
            cursor.insertText(
                QString::fromStdWString(batch.text.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length))),
                ToQt(r.format, autoColor));
        cursor.endEditBlock();
    }
    for (const RenderOp& op : batch.ops) {
        if (op.kind == OpKind::kAppend) {
            AppendToDocument(doc, QString::fromStdWString(op.text), ToQt(op.format, autoColor));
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
    if (batch.scrollToEnd) {
        QScrollBar* bar = edit->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}
