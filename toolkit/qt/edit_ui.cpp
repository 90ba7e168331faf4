// CEditUI in the Qt backend: a QLineEdit or, multi-line, a QPlainTextEdit; the user's typing
// becomes the control's text, Enter and Esc are handed to the receivers.
#include "toolkit/controls/edit_ui.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

namespace toolkit {
namespace {

    // The grey hint shown while the edit is empty (read again on every update).
    QString Prompt(const ControlPrivate& d)
    {
        return QString::fromStdWString(PromptText(d));
    }

} // namespace

QWidget* CreateEditWidget(CEditUI& control, QWidget* parent)
{
    CEditUI* self = &control;
    ControlPrivate& d = *control.GetPrivate();
    QWidget* widget = nullptr;
    auto textFromUser = [self](const QString& text) {
        {
            std::lock_guard lock(self->GetPrivate()->mutex);
            self->GetPrivate()->text = text.toStdWString();
            self->GetPrivate()->textId = 0;
        }
        if (self->GetManager() != nullptr)
            self->GetManager()->SendNotify(self, DUI_MSGTYPE_TEXTCHANGED);
    };
    auto prompt = [&d]() { return Prompt(d); };
    if (control.IsMultiLine()) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlaceholderText(prompt());
        edit->setTabChangesFocus(true);
        widget = edit;
        QObject::connect(edit, &QPlainTextEdit::textChanged, d.agent.get(), [edit, textFromUser] {
            if (!edit->signalsBlocked())
                textFromUser(edit->toPlainText());
        });
    } else {
        auto* edit = new QLineEdit(parent);
        edit->setPlaceholderText(prompt());
        widget = edit;
        QObject::connect(edit, &QLineEdit::textEdited, d.agent.get(), textFromUser);
    }
    InitWidget(&control, widget);
    d.agent->filter = [self](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Tab leaves the edit (the widget's tab-changes-focus); Ctrl+Tab makes no character either.
        if (ke->key() == Qt::Key_Tab && (ke->modifiers() & Qt::ControlModifier) != 0)
            return true;
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (enter) {
            if (self->IsMultiLine() && (ke->modifiers() & Qt::ShiftModifier)) {
                if (auto* edit = qobject_cast<QPlainTextEdit*>(WidgetOf(*self)); edit != nullptr && !edit->isReadOnly())
                    edit->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            if (self->GetManager() != nullptr)
                self->GetManager()->SendNotify(self, DUI_MSGTYPE_RETURN);
            // A multi-line edit that takes Enter makes a line; otherwise the key goes on to the
            // window, whose default button it clicks.
            if (self->IsMultiLine())
                return !self->IsWantReturn();
            return false;
        }
        if (ke->key() == Qt::Key_Escape && self->GetManager() != nullptr)
            self->GetManager()->SendNotify(self, DUI_MSGTYPE_ESCAPE);
        return false;
    };
    widget->installEventFilter(d.agent.get());
    ApplyToWidget(control);
    return widget;
}

void ApplyToEditWidget(CEditUI& control)
{
    // Not the label's step: that one dresses a QLabel, and an edit's widget is a line or text edit.
    ApplyToPlainWidget(control);
    QWidget* w = WidgetOf(control);
    if (w == nullptr)
        return;
    const QString text = QString::fromStdWString(control.GetText().Str());
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        const QString sheet = BuildStyleSheet(*control.GetPrivate(), "QLineEdit", false, false);
        if (line->styleSheet() != sheet)
            line->setStyleSheet(sheet);
        line->setReadOnly(control.IsReadOnly());
        if (const QString prompt = Prompt(*control.GetPrivate()); line->placeholderText() != prompt)
            line->setPlaceholderText(prompt);
        line->setEchoMode(control.IsPasswordMode() ? QLineEdit::Password : QLineEdit::Normal);
        line->setMaxLength(control.GetMaxChar() > 0 ? control.GetMaxChar() : 32767);
        if (line->text() != text)
            line->setText(text);
        if (control.TakeSelectAll())
            line->selectAll();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        const QString sheet = BuildStyleSheet(*control.GetPrivate(), "QPlainTextEdit", false, false);
        if (edit->styleSheet() != sheet)
            edit->setStyleSheet(sheet);
        edit->setReadOnly(control.IsReadOnly());
        if (const QString prompt = Prompt(*control.GetPrivate()); edit->placeholderText() != prompt)
            edit->setPlaceholderText(prompt);
        if (edit->toPlainText() != text) {
            const bool blocked = edit->blockSignals(true);
            edit->setPlainText(text);
            edit->moveCursor(QTextCursor::End);
            edit->blockSignals(blocked);
        }
        if (control.TakeSelectAll())
            edit->selectAll();
    }
}

} // namespace toolkit
