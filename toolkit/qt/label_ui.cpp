// CLabelUI in the Qt backend: a plain-text QLabel, aligned and styled from the skin.
#include "toolkit/controls/label_ui.h"

#include <QLabel>

#include "toolkit/qt/control_private.h"

using namespace toolkit;

QWidget* CLabelUI::CreateWidget(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_StyledBackground, true);
    // ApplyToWidget finds the label again through GetWidget(), so InitWidget has to receive it
    // first.
    InitWidget(this, label);
    ApplyToWidget();
    return label;
}

void CLabelUI::ApplyToWidget()
{
    CControlUI::ApplyToWidget();
    auto* label = qobject_cast<QLabel*>(GetWidget());
    if (label == nullptr)
        return;
    ControlPrivate& d = *GetPrivate();
    auto it = d.attributes.find(L"align");
    // Without an align attribute ParseAlign gets an empty string, with left and vertically centred
    // as the default.
    label->setAlignment(
        ParseAlign(it == d.attributes.end() ? std::wstring() : it->second, Qt::AlignLeft | Qt::AlignVCenter));
    const QString sheet = BuildStyleSheet(d, "QLabel", false, false);
    // Setting a style sheet makes Qt restyle the widget, so an unchanged one is not set again.
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
    const QString text = QString::fromStdWString(GetText().Str());
    if (label->text() != text)
        label->setText(text);
}
