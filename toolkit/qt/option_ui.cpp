// COptionUI in the Qt backend: a button drawn in the selected colours while selected.
#include "toolkit/controls/option_ui.h"

#include <QPushButton>

#include "toolkit/qt/control_private.h"

using namespace toolkit;

QWidget* COptionUI::CreateWidget(QWidget* parent)
{
    return CButtonUI::CreateWidget(parent);
}

void COptionUI::ApplyToWidget()
{
    CButtonUI::ApplyToWidget();
    auto* button = qobject_cast<QPushButton*>(GetWidget());
    if (button == nullptr)
        return;
    const QString sheet = BuildStyleSheet(*GetPrivate(), "QPushButton", selected_, true);
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}
