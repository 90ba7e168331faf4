// CContainerUI in the Qt backend: a widget whose Qt layout holds the items' widgets.
#include "toolkit/controls/container_ui.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QWidget>

#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

namespace toolkit {

QWidget* CreateContainerWidget(CContainerUI& container, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_StyledBackground, true);
    InitWidget(&container, widget);
    // The container's style sheet is set before its items' widgets exist: set afterwards, Qt
    // gives every widget below it a new style and polishes it again, level by level.
    ApplyToWidget(container);
    ControlPrivate& d = *container.GetPrivate();
    const int direction = container.LayoutDirection();
    QBoxLayout* box = nullptr;
    QGridLayout* grid = nullptr;
    if (direction == 0) {
        grid = new QGridLayout(widget);
        grid->setContentsMargins(ToQMargins(d.inset));
        grid->setSpacing(0);
    } else {
        box = new QBoxLayout(direction == 1 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, widget);
        box->setContentsMargins(ToQMargins(d.inset));
        box->setSpacing(d.childPadding);
    }
    for (int i = 0; i < container.GetCount(); ++i) {
        CControlUI* item = container.GetItemAt(i);
        item->SetOwner(container.GetManager(), &container);
        ControlPrivate& id = *item->GetPrivate();
        if (id.floating) {
            QWidget* child = CreateWidget(*item, widget);
            child->setGeometry(ToQRect(id.floatPos));
            child->raise();
            continue;
        }
        // An outer margin is a transparent holder around the item.
        QWidget* cell = nullptr;
        QWidget* child = nullptr;
        const QMargins padding = ToQMargins(id.padding);
        if (!padding.isNull()) {
            cell = new QWidget(widget);
            auto* holder = new QHBoxLayout(cell);
            holder->setContentsMargins(padding);
            holder->setSpacing(0);
            child = CreateWidget(*item, cell);
            holder->addWidget(child);
            cell->setSizePolicy(id.fixedWidth >= 0 ? QSizePolicy::Fixed : QSizePolicy::Ignored,
                                id.fixedHeight >= 0 ? QSizePolicy::Fixed : QSizePolicy::Ignored);
            if (id.fixedWidth >= 0)
                cell->setFixedWidth(id.fixedWidth + padding.left() + padding.right());
            if (id.fixedHeight >= 0)
                cell->setFixedHeight(id.fixedHeight + padding.top() + padding.bottom());
            cell->setProperty("rdCell", true);
            cell->setVisible(item->IsVisible());
        } else {
            child = CreateWidget(*item, widget);
            cell = child;
        }
        if (grid != nullptr) {
            grid->addWidget(cell, 0, 0);
        } else {
            const bool fixedAlong = direction == 1 ? id.fixedHeight >= 0 : id.fixedWidth >= 0;
            box->addWidget(cell, fixedAlong ? 0 : 1);
        }
    }
    ApplyToWidget(container);
    return widget;
}

} // namespace toolkit
