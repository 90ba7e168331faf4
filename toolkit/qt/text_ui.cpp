// CTextUI in the Qt backend: a label whose text wraps, selectable when the skin says so.
#include "toolkit/controls/text_ui.h"

#include <QLabel>

#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

namespace toolkit {

QWidget* CreateTextWidget(CTextUI& text, QWidget* parent)
{
    QWidget* widget = CreateLabelWidget(text, parent);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setWordWrap(true);
        auto it = text.GetPrivate()->attributes.find(L"selectable");
        if (it != text.GetPrivate()->attributes.end() && ParseBool(it->second))
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return widget;
}

} // namespace toolkit
