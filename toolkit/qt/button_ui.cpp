// CButtonUI in the Qt backend: a QPushButton whose click is Activate, styled from the skin. Its
// mnemonic is Qt's own: the button gets the text with the one marker the shared rule found, so
// that Qt underlines that letter and clicks the button on Alt and the letter (a shortcut of the
// window, which Qt ignores while the button is disabled or hidden).
#include "toolkit/controls/button_ui.h"

#include <QKeyEvent>
#include <QPushButton>

#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

namespace toolkit {

QWidget* CreateButtonWidget(CButtonUI& control, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    InitWidget(&control, button);
    CButtonUI* self = &control;
    QObject::connect(button, &QPushButton::clicked, control.GetPrivate()->agent.get(), [self] { self->Activate(); });
    // Enter clicks the focused button (Qt's own only for default buttons), as the space bar does.
    control.GetPrivate()->agent->filter = [button](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) || ke->modifiers() != Qt::NoModifier
            || !button->isEnabled())
            return false;
        button->click();
        return true;
    };
    button->installEventFilter(control.GetPrivate()->agent.get());
    ApplyToWidget(control);
    return button;
}

void ApplyToButtonWidget(CButtonUI& control)
{
    // Not the label's step: that one dresses a QLabel, and a button's widget is a QPushButton.
    ApplyToPlainWidget(control);
    auto* button = qobject_cast<QPushButton*>(WidgetOf(control));
    if (button == nullptr)
        return;
    const QString sheet = BuildStyleSheet(*control.GetPrivate(), "QPushButton", false, true);
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
    const MnemonicText caption = control.GetPrivate()->Caption();
    const QString text = QString::fromStdWString(WithOneMarker(caption));
    if (button->text() != text)
        button->setText(text);
    // Named as before mnemonics: without the marker and the bracketed key (Qt's own name keeps
    // "(C)"). The skin's name, when it gives one, was set by the step above.
    if (AccessibleName(*control.GetPrivate()).empty()) {
        const QString name = QString::fromStdWString(caption.name);
        if (button->accessibleName() != name)
            button->setAccessibleName(name);
    }
}

} // namespace toolkit
