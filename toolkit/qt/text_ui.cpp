// CTextUI in the Qt backend: a label whose text wraps, selectable when the skin says so.
#include "toolkit/controls/text_ui.h"

#include <QLabel>

#include "toolkit/qt/control_private.h"

using namespace toolkit;

QWidget* CTextUI::CreateWidget(QWidget* parent)
{
    QWidget* widget = CLabelUI::CreateWidget(parent);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setWordWrap(true);
        auto it = GetPrivate()->attributes.find(L"selectable");
        if (it != GetPrivate()->attributes.end() && ParseBool(it->second))
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return widget;
}
