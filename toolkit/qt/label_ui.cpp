// CLabelUI in the Qt backend: a plain-text QLabel, aligned and styled from the skin.
#include "toolkit/controls/label_ui.h"

#include <QLabel>

#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"

namespace toolkit {

QWidget* CreateLabelWidget(CLabelUI& control, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_StyledBackground, true);
    InitWidget(&control, label);
    ApplyToWidget(control);
    return label;
}

void ApplyToLabelWidget(CLabelUI& control)
{
    ApplyToPlainWidget(control);
    auto* label = qobject_cast<QLabel*>(WidgetOf(control));
    if (label == nullptr)
        return;
    ControlPrivate& d = *control.GetPrivate();
    auto it = d.attributes.find(L"align");
    label->setAlignment(
        ParseAlign(it == d.attributes.end() ? std::wstring() : it->second, Qt::AlignLeft | Qt::AlignVCenter));
    const QString sheet = BuildStyleSheet(d, "QLabel", false, false);
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
    const QString text = QString::fromStdWString(d.Caption().shown);
    if (label->text() != text)
        label->setText(text);
}

} // namespace toolkit
