// CEditUI in the Qt backend: a QLineEdit or, multi-line, a QPlainTextEdit; the user's typing
// becomes the control's text, Enter and Esc are handed to the receivers.
#include "toolkit/controls/edit_ui.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/control_private.h"

using namespace toolkit;

namespace {

// The grey hint shown while the edit is empty (read again on every update).
QString Prompt(const ControlPrivate& d)
{
    return QString::fromStdWString(PromptText(d));
}

} // namespace

QWidget* CEditUI::CreateWidget(QWidget* parent)
{
    ControlPrivate& d = *GetPrivate();
    QWidget* widget = nullptr;
    auto textFromUser = [this](const QString& text) {
        {
            std::lock_guard lock(GetPrivate()->mutex);
            GetPrivate()->text = text.toStdWString();
            GetPrivate()->textId = 0;
        }
        if (GetManager() != nullptr)
            GetManager()->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    };
    auto prompt = [&d]() { return Prompt(d); };
    if (multiLine_) {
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
    InitWidget(this, widget);
    d.agent->filter = [this](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Tab leaves the edit (the widget's tab-changes-focus); Ctrl+Tab makes no character either.
        if (ke->key() == Qt::Key_Tab && (ke->modifiers() & Qt::ControlModifier) != 0)
            return true;
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (enter) {
            if (multiLine_ && (ke->modifiers() & Qt::ShiftModifier)) {
                if (auto* edit = qobject_cast<QPlainTextEdit*>(GetWidget()); edit != nullptr && !edit->isReadOnly())
                    edit->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            if (GetManager() != nullptr)
                GetManager()->SendNotify(this, DUI_MSGTYPE_RETURN);
            // A multi-line edit that takes Enter makes a line; otherwise the key goes on to the
            // window, whose default button it clicks.
            if (multiLine_)
                return !wantReturn_;
            return false;
        }
        if (ke->key() == Qt::Key_Escape && GetManager() != nullptr)
            GetManager()->SendNotify(this, DUI_MSGTYPE_ESCAPE);
        return false;
    };
    widget->installEventFilter(d.agent.get());
    ApplyToWidget();
    return widget;
}

void CEditUI::ApplyToWidget()
{
    // Not CLabelUI's step: that one dresses a QLabel, and an edit's widget is a line or text edit.
    CControlUI::ApplyToWidget(); // NOLINT(bugprone-parent-virtual-call)
    QWidget* w = GetWidget();
    if (w == nullptr)
        return;
    const QString text = QString::fromStdWString(GetText().Str());
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        const QString sheet = BuildStyleSheet(*GetPrivate(), "QLineEdit", false, false);
        if (line->styleSheet() != sheet)
            line->setStyleSheet(sheet);
        line->setReadOnly(readOnly_);
        if (const QString prompt = Prompt(*GetPrivate()); line->placeholderText() != prompt)
            line->setPlaceholderText(prompt);
        line->setEchoMode(password_ ? QLineEdit::Password : QLineEdit::Normal);
        line->setMaxLength(maxChar_ > 0 ? maxChar_ : 32767);
        if (line->text() != text)
            line->setText(text);
        if (TakeSelectAll())
            line->selectAll();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        const QString sheet = BuildStyleSheet(*GetPrivate(), "QPlainTextEdit", false, false);
        if (edit->styleSheet() != sheet)
            edit->setStyleSheet(sheet);
        edit->setReadOnly(readOnly_);
        if (const QString prompt = Prompt(*GetPrivate()); edit->placeholderText() != prompt)
            edit->setPlaceholderText(prompt);
        if (edit->toPlainText() != text) {
            const bool blocked = edit->blockSignals(true);
            edit->setPlainText(text);
            edit->moveCursor(QTextCursor::End);
            edit->blockSignals(blocked);
        }
        if (TakeSelectAll())
            edit->selectAll();
    }
}
