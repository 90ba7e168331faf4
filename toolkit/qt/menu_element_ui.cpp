// CMenuElementUI in the Qt backend: a button, its text left-aligned by default.
#include "toolkit/controls/menu_element_ui.h"

#include <QPushButton>

#include "toolkit/qt/control_private.h"

using namespace toolkit;

QWidget* CMenuElementUI::CreateWidget(QWidget* parent)
{
    ControlPrivate& d = *GetPrivate();
    if (d.attributes.find(L"align") == d.attributes.end())
        d.attributes[L"align"] = L"left";
    return CButtonUI::CreateWidget(parent);
}
