// CMenuElementUI in the Qt backend: a button, its text left-aligned by default.
#include "toolkit/controls/menu_element_ui.h"

#include <QPushButton>

#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

namespace toolkit {

QWidget* CreateMenuElementWidget(CMenuElementUI& element, QWidget* parent)
{
    ControlPrivate& d = *element.GetPrivate();
    if (d.attributes.find(L"align") == d.attributes.end())
        d.attributes[L"align"] = L"left";
    return CreateButtonWidget(element, parent);
}

} // namespace toolkit
