// CButtonUI in the Qt backend: a QPushButton whose click is Activate, styled from the skin.
#include "toolkit/controls/button_ui.h"

#include <QKeyEvent>
#include <QPushButton>

#include "toolkit/qt/control_private.h"

using namespace toolkit;

QWidget* CButtonUI::CreateWidget(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    InitWidget(this, button);
    QObject::connect(button, &QPushButton::clicked, GetPrivate()->agent.get(), [this] { Activate(); });
    // Enter clicks the focused button (Qt's own only for default buttons), as the space bar does.
    GetPrivate()->agent->filter = [button](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) || ke->modifiers() != Qt::NoModifier
            || !button->isEnabled())
            return false;
        button->click();
        return true;
    };
    button->installEventFilter(GetPrivate()->agent.get());
    ApplyToWidget();
    return button;
}

void CButtonUI::ApplyToWidget()
{
    // Not CLabelUI's step: that one dresses a QLabel, and a button's widget is a QPushButton.
    CControlUI::ApplyToWidget(); // NOLINT(bugprone-parent-virtual-call)
    auto* button = qobject_cast<QPushButton*>(GetWidget());
    if (button == nullptr)
        return;
    const QString sheet = BuildStyleSheet(*GetPrivate(), "QPushButton", false, true);
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
    const QString text = QString::fromStdWString(GetText().Str());
    if (button->text() != text)
        button->setText(text);
}
