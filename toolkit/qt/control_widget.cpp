// The Qt backend's choice of a control's widget steps by the control's class, most derived first.
#include "toolkit/qt/control_widget.h"

#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/label_ui.h"
#include "toolkit/controls/menu_element_ui.h"
#include "toolkit/controls/option_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/controls/text_ui.h"

namespace toolkit {

QWidget* CreateWidget(CControlUI& control, QWidget* parent)
{
    // An option and a menu element are buttons; an edit and a text are labels.
    if (auto* element = dynamic_cast<CMenuElementUI*>(&control))
        return CreateMenuElementWidget(*element, parent);
    if (auto* button = dynamic_cast<CButtonUI*>(&control))
        return CreateButtonWidget(*button, parent);
    if (auto* edit = dynamic_cast<CEditUI*>(&control))
        return CreateEditWidget(*edit, parent);
    if (auto* text = dynamic_cast<CTextUI*>(&control))
        return CreateTextWidget(*text, parent);
    if (auto* label = dynamic_cast<CLabelUI*>(&control))
        return CreateLabelWidget(*label, parent);
    if (auto* edit = dynamic_cast<CRichEditUI*>(&control))
        return CreateRichEditWidget(*edit, parent);
    if (auto* container = dynamic_cast<CContainerUI*>(&control))
        return CreateContainerWidget(*container, parent);
    return CreatePlainWidget(control, parent);
}

void ApplyToWidget(CControlUI& control)
{
    if (auto* option = dynamic_cast<COptionUI*>(&control)) {
        ApplyToOptionWidget(*option);
        return;
    }
    if (auto* button = dynamic_cast<CButtonUI*>(&control)) {
        ApplyToButtonWidget(*button);
        return;
    }
    if (auto* edit = dynamic_cast<CEditUI*>(&control)) {
        ApplyToEditWidget(*edit);
        return;
    }
    if (auto* label = dynamic_cast<CLabelUI*>(&control)) {
        ApplyToLabelWidget(*label);
        return;
    }
    if (auto* edit = dynamic_cast<CRichEditUI*>(&control)) {
        ApplyToRichEditWidget(*edit);
        return;
    }
    ApplyToPlainWidget(control);
}

} // namespace toolkit
