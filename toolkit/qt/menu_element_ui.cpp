#include "toolkit/controls/menu_element_ui.h"

#include <QPushButton>

#include "toolkit/controls/container_ui.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/control_private.h"

using namespace toolkit;

LPCTSTR CMenuElementUI::GetClass() const
{
    return L"MenuElement";
}

QWidget* CMenuElementUI::CreateWidget(QWidget* parent)
{
    ControlPrivate& d = *GetPrivate();
    if (d.attributes.find(L"align") == d.attributes.end())
        d.attributes[L"align"] = L"left";
    QWidget* widget = CButtonUI::CreateWidget(parent);
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

bool CMenuElementUI::Activate()
{
    if (!IsEnabled() || !IsVisible())
        return false;
    if (GetManager() != nullptr)
        GetManager()->SendNotify(this, DUI_MSGTYPE_ITEMCLICK, static_cast<WPARAM>(GetIndex()));
    return true;
}

int CMenuElementUI::GetIndex() const
{
    auto* list = dynamic_cast<CContainerUI*>(GetParent());
    if (list == nullptr)
        return -1;
    int index = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* item = list->GetItemAt(i);
        if (item == this)
            return index;
        if (dynamic_cast<CMenuElementUI*>(item) != nullptr)
            ++index;
    }
    return -1;
}
