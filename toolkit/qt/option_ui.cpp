// COptionUI in the Qt backend: a button (its widget is the button's), drawn in the selected
// colours while selected.
#include "toolkit/controls/option_ui.h"

#include <QPushButton>

#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

namespace toolkit {

void ApplyToOptionWidget(COptionUI& option)
{
    ApplyToButtonWidget(option);
    auto* button = qobject_cast<QPushButton*>(WidgetOf(option));
    if (button == nullptr)
        return;
    const QString sheet = BuildStyleSheet(*option.GetPrivate(), "QPushButton", option.IsSelected(), true);
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}

} // namespace toolkit
