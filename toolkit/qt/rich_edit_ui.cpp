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
#include "toolkit/qt/control_widget.h"

using namespace toolkit;

namespace {

// A link is underlined whatever its underline flag says, and an automatic colour becomes the one
// passed in.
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

namespace toolkit {

QWidget* CreateRichEditWidget(CRichEditUI& control, QWidget* parent)
{
    CRichEditUI* self = &control;
    RichEditModel& model = control.Model();
    auto* edit = new QPlainTextEdit(parent);
    edit->setUndoRedoEnabled(false);
    edit->setReadOnly(model.readOnly);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(model.vscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(true);
    InitWidget(&control, edit);
    ControlPrivate& d = *control.GetPrivate();
    QObject::connect(edit, &QPlainTextEdit::textChanged, d.agent.get(), [self, edit] {
        if (self->Model().rendering)
            return;
        // The user edited the text: it becomes plain text without runs.
        self->Model().TakeUserText(edit->toPlainText().toStdWString());
        if (self->GetManager() != nullptr)
            self->GetManager()->SendNotify(self, DUI_MSGTYPE_TEXTCHANGED);
    });
    d.agent->filter = [self](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (enter && !self->Model().readOnly) {
            if (ke->modifiers() & Qt::ShiftModifier) {
                if (auto* w = qobject_cast<QPlainTextEdit*>(WidgetOf(*self)))
                    w->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            if (self->GetManager() != nullptr)
                self->GetManager()->SendNotify(self, DUI_MSGTYPE_RETURN);
            return !self->Model().wantReturn;
        }
        return false;
    };
    edit->installEventFilter(d.agent.get());
    {
        std::lock_guard lock(model.mutex);
        model.resetWidget = true;
    }
    ApplyToWidget(control);
    control.FlushToWidget();
    return edit;
}

void ApplyToRichEditWidget(CRichEditUI& control)
{
    // Any thread: schedule one flush for everything pending.
    if (!control.Model().ScheduleRender())
        return;
    ControlAgent* agent = control.GetPrivate()->agent.get();
    if (agent == nullptr)
        return;
    CRichEditUI* self = &control;
    PostCall(agent, [self] {
        ApplyToPlainWidget(*self);
        self->FlushToWidget();
    });
}

} // namespace toolkit

void CRichEditUI::SetReadOnly(bool bReadOnly)
{
    model_->readOnly = bReadOnly;
    RunOnUiThread(*this, [this] {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(*this)))
            edit->setReadOnly(model_->readOnly);
    });
}

void CRichEditUI::ScheduleRender()
{
    ApplyToRichEditWidget(*this);
}

void CRichEditUI::FlushToWidget()
{
    const RenderBatch batch = model_->TakePending();
    auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(*this));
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
    if (batch.showPos >= 0) {
        // The widget's cursor is not the model's selection; in a read-only box it is not shown.
        QTextCursor at(doc);
        at.setPosition(std::min<int>(static_cast<int>(batch.showPos), doc->characterCount() - 1));
        edit->setTextCursor(at);
        edit->ensureCursorVisible();
    }
}
